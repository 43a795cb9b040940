// The simulator's event daemon, on the port above the request port. It answers registrations
// (type 5) and unregistrations (type 6) as the server's daemon does, logging each as
// "event register NAME flag F port P" / "event unregister NAME port P"; a name that begins
// with "refused" is refused. A connection whose first registration carries port 0 stays open
// as an event connection. A test makes the daemon send by connecting and writing the line
// "send FILE": the bytes of that record file (event frames, well formed or not) go to every
// event connection, and the daemon answers "sent N" with the number of connections served.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class SimRecorder;
class TCPSocket;

class EventDaemon
{
public:
    explicit EventDaemon(SimRecorder& recorder);
    ~EventDaemon();
    EventDaemon(const EventDaemon&) = delete;
    EventDaemon& operator=(const EventDaemon&) = delete;

    // Binds and listens on address and port; false when the port is not free.
    bool listen(const std::string& address, int port);
    // Serves connections on a thread of its own until the process ends.
    void start();
    // Sends bytes to every event connection; the number reached.
    int broadcast(const std::string& bytes);

private:
    void serve();
    void serveConnection(TCPSocket* peer);
    bool answerRegistration(TCPSocket& peer, bool& persistent);
    bool answerUnregistration(TCPSocket& peer);
    void answerControl(TCPSocket& peer, char first);
    void dropSubscriber(TCPSocket* peer);

    SimRecorder& recorder;
    TCPSocket* listener = nullptr;
    std::mutex mutex;          // the subscribers and the next port
    std::mutex broadcastMutex; // one broadcast at a time; taken before mutex
    std::vector<TCPSocket*> subscribers;
    unsigned short nextPort = 40001;
};
