// The listening side of the simulator: accepts connections on one address and port and serves
// each on its own thread (a client's set-up may probe the server on further connections while
// its own connection waits), trying the request handlers in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RequestHandler.h"
#include "ServerSession.h"

class SimRecorder;
class ScriptHandler;
class TCPSocket;

class Simulator
{
public:
    Simulator(SimRecorder& recorder, ScriptHandler& script);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Handlers after the script, tried in the order added.
    void addHandler(std::unique_ptr<RequestHandler> handler);
    // Binds and listens; port 0 picks a free port. The port listened on, or -1 with the
    // system's reason.
    int listen(const std::string& address, int port, std::string& reason);
    // Stops listening (before serving), so that another port can be tried.
    void close();
    // Serves connections until the process ends.
    void serve();

private:
    void serveConnection(TCPSocket* peer, int connection);

    SimRecorder& recorder;
    ScriptHandler& script;
    std::vector<std::unique_ptr<RequestHandler>> handlers;
    TCPSocket* listener = nullptr;
};
