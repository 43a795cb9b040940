// Feeds arbitrary frames over a real loopback connection to either side of the request framing:
// the client side reads them as server messages (with the data and names they announce), the
// server side as a job, a control file and file uploads. Besides the sanitizers' verdict it
// checks that failures hand nothing out and that every name is terminated inside its area.
//
// Input: one byte that picks the side, then chunks of a 2-byte big-endian length and that many
// bytes. A sender thread sends each chunk and gives the other side a moment to answer it, as a
// peer in step with the protocol would; it closes after the last one, so every read ends.
#include "LPDProtocol.h"
#include "Socket.h"
#include "TCPSocket.h"
#include "WinSock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A listening socket on a loopback port, made once for the whole run.
struct Listener {
    Listener()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        Socket::setSelectTimeout(2000);
        int rc = -1;
        socket = std::make_unique<TCPSocket>(rc, 0, 0);
        check(rc >= 0 && socket->bind() == 0 && socket->listen(4) == 0);
        sockaddr_in address{};
        int length = sizeof address;
        check(winsock::getsockname(socket->getDescriptor(), reinterpret_cast<sockaddr*>(&address),
                                   &length) == 0);
        port = ntohs(address.sin_port);
    }
    std::unique_ptr<TCPSocket> socket;
    int port = 0;
};

void readServerMessages(LPDProtocol& protocol)
{
    for (int i = 0; i < 64; ++i) {
        LPDMessage_t type;
        char area[LPDProtocol::nameAreaSize];
        std::memset(area, 'x', sizeof area);
        if (protocol.receiveMessage(type, area) != 0 || type == END_OF_RESPONSE)
            return;
        if (type == READ_FILE || type == READ_FILE_AS_IS || type == READ_NAME) {
            check(std::memchr(area, '\0', sizeof area) != nullptr);
            continue;
        }
        int32_t length;
        std::memcpy(&length, area, 4);
        check(length >= 0 && length <= LPDProtocol::maxDataLength);
        // Longer data than the input can hold would only end in a failed read.
        if (length > (1 << 20))
            return;
        std::unique_ptr<char[]> text(new char[length + 1]);
        if (protocol.receiveBuffer(text.get(), length) != 0)
            return;
    }
}

void readClientFrames(LPDProtocol& protocol, const char* path)
{
    int command = 0;
    if (protocol.receiveLPDCommand(command) != 0 || command != 0x02)
        return;
    char* text = nullptr;
    const int rc = protocol.receiveControlFile(text);
    check(rc == 0 || text == nullptr);
    delete[] text;
    if (rc != 0 || protocol.receiveAck() != 0)
        return;
    for (int i = 0; i < 16; ++i) {
        char* name = nullptr;
        char* data = nullptr;
        long length = 0;
        const int result = protocol.receiveDataFile(path, name, data, length);
        if (result != 0) {
            check(name == nullptr && data == nullptr);
            return;
        }
        delete[] name;
        delete[] data;
    }
}

// Sends the chunks, reading whatever the other side answers in between.
void feed(TCPSocket& feeder, const uint8_t* input, size_t size)
{
    char answers[64];
    size_t at = 0;
    while (at < size) {
        size_t length = size - at;
        if (size - at >= 2) {
            length = (size_t(input[at]) << 8) | input[at + 1];
            at += 2;
            if (length > size - at)
                length = size - at;
        }
        for (size_t sent = 0; sent < length;) {
            const int n = feeder.send(reinterpret_cast<const char*>(input) + at + sent,
                                      static_cast<int>(length - sent));
            if (n < 1)
                return;
            sent += n;
        }
        at += length;
        if (winsock::select(feeder.getDescriptor(), WSAWaitFor::read, 5) == 1 &&
            feeder.receive(answers, sizeof answers) < 1)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static Listener listener;
    if (size < 1 || size > 60000)
        return 0;
    char loopback[4] = {127, 0, 0, 1};
    int rc = -1;
    TCPSocket feeder(rc, listener.port, loopback, 4);
    check(rc >= 0 && feeder.connect() == 0);
    TCPSocket victim;
    check(listener.socket->accept(victim) >= 0);

    std::thread sender([&] {
        feed(feeder, input + 1, size - 1);
        winsock::shutdown(feeder.getDescriptor(), SD_SEND);
    });
    int status = -1;
    LPDProtocol protocol(status, &victim, nullptr, nullptr);
    check(status == 0);
    switch (input[0] % 3) {
    case 0:
        readServerMessages(protocol);
        break;
    case 1:
        readClientFrames(protocol, nullptr);
        break;
    default:
        readClientFrames(protocol, "/dev/null");
        break;
    }
    victim.close();
    sender.join();
    feeder.close();
    return 0;
}
