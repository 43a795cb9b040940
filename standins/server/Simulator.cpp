/*
 * Owns the listening socket, which listen sets up and serve then accepts on forever. Each accepted
 * socket gets a connection number from the recorder and a detached thread running serveConnection.
 * That thread reads the request through an LPDProtocol and a ServerSession and offers it to the
 * script first, then to the handlers in order. Finally it closes the session, logs "closed" and
 * deletes the peer.
 */
#include "Simulator.h"

#include <thread>

#include "LPDProtocol.h"
#include "ListeningSocket.h"
#include "ScriptHandler.h"
#include "SimRecorder.h"
#include "TCPSocket.h"
#include "WinSock.h"

Simulator::Simulator(SimRecorder& recorder, ScriptHandler& script)
    : recorder(recorder), script(script)
{
}

Simulator::~Simulator()
{
    close();
}

void Simulator::close()
{
    if (listener) {
        listener->close();
        delete listener;
        listener = nullptr;
    }
}

void Simulator::addHandler(std::unique_ptr<RequestHandler> handler)
{
    handlers.push_back(std::move(handler));
}

int Simulator::listen(const std::string& address, int port, std::string& reason)
{
    listener = ListenOn(address, port, reason);
    if (!listener)
        return -1;
    if (port != 0)
        return port;
    // Port 0: the system picked a free port; ask which.
    sockaddr_in bound{};
    int size = sizeof bound;
    // getsockname reports the port in network byte order, hence ntohs.
    if (winsock::getsockname(listener->getDescriptor(), reinterpret_cast<sockaddr*>(&bound),
                             &size) != 0) {
        reason = "the port picked cannot be told";
        return -1;
    }
    return ntohs(bound.sin_port);
}

void Simulator::serve()
{
    for (;;) {
        auto* peer = new TCPSocket();
        // A failed accept discards its socket and waits for the next connection.
        if (listener->accept(*peer) < 0) {
            delete peer;
            continue;
        }
        int connection = recorder.nextConnection();
        // The detached thread deletes the peer, and it uses this Simulator, its handlers and the
        // recorder for as long as it runs.
        std::thread(&Simulator::serveConnection, this, peer, connection).detach();
    }
}

void Simulator::serveConnection(TCPSocket* peer, int connection)
{
    recorder.log("connection " + std::to_string(connection));
    int status = 0;
    {
        std::vector<long> blockTotals;
        LPDProtocol protocol(status, peer, &ServerSession::noteBlock, &blockTotals);
        ServerSession session(*peer, protocol, recorder, connection, &blockTotals);
        SimRequest request;
        // A nonzero status from the protocol's constructor means no request is read; the session
        // is still closed.
        if (status == 0 && session.receiveRequest(request, script.connectFault())) {
            if (!script.handle(request, session)) {
                // The first handler returning true ends the search.
                for (auto& handler : handlers)
                    if (handler->handle(request, session))
                        break;
            }
        }
        session.close();
    }
    recorder.log("closed " + std::to_string(connection));
    delete peer;
}
