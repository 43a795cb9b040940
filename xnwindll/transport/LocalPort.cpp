#include "LocalPort.h"

#include <memory>

#include "TCPSocket.h"

namespace
{

// How long the connection to a port we may not bind is given. On the loopback interface a
// port nobody listens on refuses at once; one whose listener takes no connections (stopped, or
// its queue full) never answers, and would hold up every print for the system's two minutes.
const long PROBE_CONNECT_MILLISECONDS = 1000;

} // namespace

bool localPortInUse(int port)
{
    int rc = 0;
    auto socket = std::make_unique<TCPSocket>(rc, port, 0);
    if (rc < 0)
        return false;
    // Taken, or not ours to take: the answers this probe asks for, not errors.
    const bool bound = socket->bind({WSAEADDRINUSE, WSAEACCES}) == 0;
    const int error = bound ? 0 : WSAGetLastError();
    socket->close();
    if (error != WSAEACCES)
        return error == WSAEADDRINUSE;
    char loopback[4] = {127, 0, 0, 1};
    auto probe = std::make_unique<TCPSocket>(rc, port, loopback, static_cast<int>(sizeof loopback));
    if (rc < 0)
        return false;
    // A listener that does not answer within the time still holds the port.
    const bool listening =
        probe->connectWithin(PROBE_CONNECT_MILLISECONDS, {WSAECONNREFUSED, WSAETIMEDOUT}) == 0 ||
        WSAGetLastError() == WSAETIMEDOUT;
    probe->close();
    return listening;
}
