#include "LocalPort.h"

#include <memory>

#include "TCPSocket.h"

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
    const bool listening = rc >= 0 && probe->connect({WSAECONNREFUSED}) == 0;
    probe->close();
    return listening;
}
