// The simulator's event daemon, on the port above the request port. It answers registrations
// (type 5) and unregistrations (type 6) as the server's daemon does, logging each as
// "event register NAME flag F port P" / "event unregister NAME port P"; a name that begins
// with "refused" is refused. A connection whose first registration carries port 0 stays open
// as an event connection and is given a port; later registrations and unregistrations name
// that port to add or drop server names of that connection. When an object of the object set
// changes, the event goes to each event connection that registered the name of the object's
// server, logged as "event NAME WORD to N". A test makes the daemon send by connecting and
// writing the line "send FILE": the bytes of that record file (event frames, well formed or
// not) go to every event connection, and the daemon answers "sent N" with the number of
// connections served.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ObjectObserver.h"

class SimRecorder;
class TCPSocket;

class EventDaemon : public xnsim::ObjectObserver
{
public:
    explicit EventDaemon(SimRecorder& recorder);
    ~EventDaemon() override;
    EventDaemon(const EventDaemon&) = delete;
    EventDaemon& operator=(const EventDaemon&) = delete;

    // Binds and listens on address and port; false with the system's reason when it cannot.
    bool listen(const std::string& address, int port, std::string& reason);
    // Serves connections on a thread of its own until the process ends.
    void start();
    // Sends bytes to every event connection; the number reached.
    int broadcast(const std::string& bytes);
    // Sends the event of the change to the connections registered for its server.
    void objectChanged(const xnsim::ObjectChange& change) override;
    // While no connection is registered and nothing is recorded, nobody hears of a change.
    bool listening() const override;

private:
    void serve();
    void serveConnection(TCPSocket* peer);
    bool answerRegistration(TCPSocket& peer, bool& persistent);
    bool answerUnregistration(TCPSocket& peer);
    void answerControl(TCPSocket& peer, char first);
    void dropSubscriber(TCPSocket* peer);

    SimRecorder& recorder;
    TCPSocket* listener = nullptr;
    mutable std::mutex mutex;  // the subscribers and the next port
    std::mutex broadcastMutex; // one sending at a time; taken before mutex
    struct Subscriber {
        TCPSocket* peer;
        unsigned short port; // the port assigned to it
        std::set<std::string> names;
    };
    Subscriber* subscriberOf(unsigned short port);
    // The subscribers' connections, or those that registered the server's name.
    std::vector<TCPSocket*> receivers(const std::string* server);

    std::vector<Subscriber> subscribers;
    unsigned short nextPort = 40001;
};
