// Feeds arbitrary bytes to the event channel as the daemon's side of a connection: frames are
// read one after another until the bytes run out, every frame read is turned into an event,
// and the body splitter also gets the bytes as one frame. Besides the sanitizers' verdict it
// checks that an event accounts for every text of its frame.
#include "EventConsumer.h"
#include "EventProtocol.h"
#include "SimpleList.h"
#include "Socket.h"
#include "Str.h"
#include "XnEvent.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A Socket over one end of a socket pair.
class PairSocket : public Socket
{
public:
    explicit PairSocket(int fd) { descriptor = fd; }
};

bool containsInsertsEnd(SimpleList<Str>& texts)
{
    texts.reset();
    while (Str* text = texts.getNext())
        if (std::strstr(text->ptr(), "1.3.57.0.4.3.3.0.1"))
            return true;
    return false;
}

void checkEvent(SimpleList<Str>& texts)
{
    XnEvent event;
    const int rc = EventConsumer::fillEvent(texts, event);
    if (texts.count() < 2) {
        check(rc == -1 && !event.isValid());
        return;
    }
    check(rc == 0 && event.isValid());
    // The identifier and the message, the inserts, the marker when there is one after them,
    // the attributes.
    int accounted = 2 + event.getNumInserts() + event.getNumAttributes();
    if (accounted < texts.count())
        ++accounted;
    check(accounted == texts.count());
    if (event.getNumAttributes() > 0)
        check(containsInsertsEnd(texts));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes must fit the pair's buffer, so the daemon's side never blocks.
    if (size > 65536)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    int buffer = 1 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(fds[0], data + sent, size - sent);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fds[0], SHUT_WR);

    int rc = 0;
    EventProtocol protocol(rc);
    PairSocket socket(fds[1]);
    // Every frame read, refused or not, takes at least its 3 header bytes.
    for (size_t frames = 0; frames <= sent / 3; ++frames) {
        SimpleList<Str> texts;
        if (protocol.receiveEvent(&socket, texts) == 0)
            checkEvent(texts);
    }
    close(fds[0]);
    close(fds[1]);

    for (int header : {3, 7}) {
        if (size < static_cast<size_t>(header))
            continue;
        SimpleList<Str> texts;
        if (EventProtocol::readEventList(texts, reinterpret_cast<const char*>(data),
                                         static_cast<long>(size), header) == 0)
            checkEvent(texts);
    }
    return 0;
}
