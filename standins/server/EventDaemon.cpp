/*
 * Runs the event daemon. listen must succeed before start. start puts serve on a detached thread,
 * and serve gives each accepted connection a thread of its own. Each connection reads a type byte
 * and passes it to the registration, unregistration or control answer. The subscriber list and
 * nextPort are shared under mutex, while sends to subscribers run under broadcastMutex. Where both
 * locks are needed, broadcastMutex is always taken first, so a slow reader delays sending but
 * never registrations.
 */
#include "EventDaemon.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "ListeningSocket.h"
#include "ObjectEvent.h"
#include "SimRecorder.h"
#include "TCPSocket.h"

namespace
{

// receive may return fewer bytes than asked, so this loops until n arrive. A closed peer or an
// error (rc below 1) fails and may leave into partly filled.
bool readExact(TCPSocket& peer, char* into, int n)
{
    for (int got = 0; got < n;) {
        int rc = peer.receive(into + got, n - got);
        if (rc < 1)
            return false;
        got += rc;
    }
    return true;
}

// Same loop for writing: a short send is continued from where it stopped, and any rc below 1
// fails.
bool sendAll(TCPSocket& peer, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        int rc = peer.send(bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (rc < 1)
            return false;
        sent += static_cast<std::size_t>(rc);
    }
    return true;
}

bool read16(TCPSocket& peer, unsigned& value)
{
    unsigned char b[2];
    if (!readExact(peer, reinterpret_cast<char*>(b), 2))
        return false;
    // Big-endian: the bytes 0x9C 0x41 give 0x9C41, which is 40001.
    value = (unsigned(b[0]) << 8) | b[1];
    return true;
}

// The name and the port that follow the type byte of a registration or unregistration.
bool readName(TCPSocket& peer, std::string& name)
{
    unsigned length = 0;
    if (!read16(peer, length))
        return false;
    // The string is sized first, and its bytes are then read in place; a zero length reads nothing
    // and gives an empty name.
    name.assign(length, '\0');
    return length == 0 || readExact(peer, name.data(), static_cast<int>(length));
}

} // namespace

EventDaemon::EventDaemon(SimRecorder& recorder) : recorder(recorder) {}

EventDaemon::~EventDaemon()
{
    if (listener) {
        listener->close();
        delete listener;
    }
}

bool EventDaemon::listen(const std::string& address, int port, std::string& reason)
{
    // serve dereferences listener, so start is only valid after this returns true.
    listener = ListenOn(address, port, reason);
    return listener != nullptr;
}

void EventDaemon::start()
{
    std::thread(&EventDaemon::serve, this).detach();
}

void EventDaemon::serve()
{
    for (;;) {
        auto* peer = new TCPSocket();
        // A failed accept is retried with a fresh socket; the loop has no exit.
        if (listener->accept(*peer) < 0) {
            delete peer;
            continue;
        }
        std::thread(&EventDaemon::serveConnection, this, peer).detach();
    }
}

void EventDaemon::serveConnection(TCPSocket* peer)
{
    bool persistent = false;
    char type = 0;
    // Each message starts with a type byte: 5 and 6 are binary, and any other byte is the first
    // character of a control line.
    while (peer->receive(&type, 1) == 1) {
        bool more = false;
        if (type == 5)
            more = answerRegistration(*peer, persistent);
        else if (type == 6)
            more = answerUnregistration(*peer);
        else
            answerControl(*peer, type);
        // A control line or a failed exchange ends a connection that never subscribed. A
        // subscribed connection keeps reading until receive fails.
        if (!more && !persistent)
            break;
    }
    // Removed from the list before the socket is deleted, so no broadcast writes to freed memory.
    dropSubscriber(peer);
    peer->close();
    delete peer;
}

bool EventDaemon::answerRegistration(TCPSocket& peer, bool& persistent)
{
    std::string name;
    char flag = 0;
    unsigned port = 0;
    // Registration layout after the type byte: 2-byte length, name, one flag byte, then a 2-byte
    // port.
    if (!readName(peer, name) || !readExact(peer, &flag, 1) || !read16(peer, port))
        return false;
    recorder.log("event register " + name + " flag " + std::to_string(flag) + " port " +
                 std::to_string(port));
    // A refused name gets the single byte 1 and no port. The connection goes on when that byte is
    // sent.
    if (name.rfind("refused", 0) == 0)
        return sendAll(peer, std::string(1, '\x01'));
    unsigned short assigned = 0;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // A given port is kept, while port 0 takes the counter: the first gets 40001 and the next
        // 40002, and so on.
        assigned = port != 0 ? static_cast<unsigned short>(port) : nextPort++;
        // Subscribed before the answer goes out, so a test that sends once the registration
        // returned reaches this connection.
        if (port == 0 && !persistent) {
            subscribers.push_back({&peer, assigned, {}});
            persistent = true;
        }
        // The name goes to whichever subscriber owns the assigned port. A nonzero port with no
        // subscriber still gets an answer but records nothing.
        if (Subscriber* s = subscriberOf(assigned))
            s->names.insert(name);
    }
    // Two zero bytes, then the port big-endian: 40001 goes out as 00 00 9C 41.
    std::string answer = {'\0', '\0', static_cast<char>(assigned >> 8),
                          static_cast<char>(assigned & 0xFF)};
    char ack = 1;
    // The client must then send a one-byte acknowledgement; any nonzero byte is logged as "1".
    if (!sendAll(peer, answer) || !readExact(peer, &ack, 1))
        return false;
    recorder.log(std::string("event acknowledged ") + (ack == 0 ? "0" : "1"));
    return true;
}

bool EventDaemon::answerUnregistration(TCPSocket& peer)
{
    std::string name;
    unsigned port = 0;
    if (!readName(peer, name) || !read16(peer, port))
        return false;
    recorder.log("event unregister " + name + " port " + std::to_string(port));
    // Only a non-refused unregistration touches the names. It answers 0 even when no subscriber or
    // name matched.
    const bool refused = name.rfind("refused", 0) == 0;
    if (!refused) {
        std::lock_guard<std::mutex> guard(mutex);
        if (Subscriber* s = subscriberOf(static_cast<unsigned short>(port)))
            s->names.erase(name);
    }
    return sendAll(peer, std::string(1, refused ? '\x01' : '\0'));
}

void EventDaemon::answerControl(TCPSocket& peer, char first)
{
    std::string line(1, first);
    char c = 0;
    // The type byte already read starts the line; reading stops at a line feed, a failed receive
    // or 1024 characters.
    while (line.size() < 1024 && peer.receive(&c, 1) == 1 && c != '\n')
        line += c;
    const std::string command = "send ";
    if (line.rfind(command, 0) != 0) {
        sendAll(peer, "unknown\n");
        return;
    }
    // An unreadable file leaves frames empty; sendAll then writes nothing yet counts each
    // connection as reached.
    std::ifstream in(recorder.path(line.substr(command.size())), std::ios::binary);
    std::string frames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int reached = broadcast(frames);
    recorder.log("event sent " + std::to_string(frames.size()) + " bytes to " +
                 std::to_string(reached));
    sendAll(peer, "sent " + std::to_string(reached) + "\n");
}

// Sends go out under the broadcast lock alone, so a subscriber that stops reading holds up
// only the sending, never another connection's registration.
int EventDaemon::broadcast(const std::string& bytes)
{
    // receivers takes mutex briefly while broadcastMutex is held, which keeps the lock order.
    std::lock_guard<std::mutex> sending(broadcastMutex);
    int reached = 0;
    // A null server selects every subscriber, whatever names it registered.
    for (TCPSocket* peer : receivers(nullptr))
        reached += sendAll(*peer, bytes) ? 1 : 0;
    return reached;
}

void EventDaemon::objectChanged(const xnsim::ObjectChange& change)
{
    // texts[2] and texts[3] feed the log line after the sends.
    const std::vector<std::string> texts = xnsim::eventTexts(change);
    const std::string frame = xnsim::eventFrame(texts);
    int reached = 0;
    {
        std::lock_guard<std::mutex> sending(broadcastMutex);
        // Only connections that registered the name of the change's server receive the frame.
        for (TCPSocket* peer : receivers(&change.server))
            reached += sendAll(*peer, frame) ? 1 : 0;
    }
    // The inserts: the object's name and what happened to it.
    recorder.log("event " + texts[2] + " " + texts[3] + " to " + std::to_string(reached));
}

bool EventDaemon::listening() const
{
    // Recording counts as listening, so changes are still turned into events and logged with no
    // subscriber.
    if (recorder.records())
        return true;
    std::lock_guard<std::mutex> guard(mutex);
    return !subscribers.empty();
}

std::vector<TCPSocket*> EventDaemon::receivers(const std::string* server)
{
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<TCPSocket*> peers;
    for (const Subscriber& s : subscribers) {
        // A null server passes every subscriber; otherwise only those holding that exact name
        // pass.
        if (!server || s.names.count(*server) != 0)
            peers.push_back(s.peer);
    }
    return peers;
}

EventDaemon::Subscriber* EventDaemon::subscriberOf(unsigned short port)
{
    // The first subscriber with the port wins; ports from nextPort do not repeat until the counter
    // wraps.
    for (Subscriber& s : subscribers) {
        if (s.port == port)
            return &s;
    }
    return nullptr;
}

// A subscriber waits for a send in progress, which may still be writing to it. Only the peer's
// own thread subscribes it, so it cannot join the list between the two looks.
void EventDaemon::dropSubscriber(TCPSocket* peer)
{
    auto isPeer = [peer](const Subscriber& s) { return s.peer == peer; };
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Connections that never subscribed return here without waiting on broadcastMutex.
        if (std::none_of(subscribers.begin(), subscribers.end(), isPeer))
            return;
    }
    // broadcastMutex is taken before mutex, in the same order as the senders. Holding it means no
    // send to this peer is in progress when the entry goes.
    std::lock_guard<std::mutex> sending(broadcastMutex);
    std::lock_guard<std::mutex> guard(mutex);
    std::erase_if(subscribers, isPeer);
}
