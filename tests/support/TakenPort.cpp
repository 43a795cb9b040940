/*
 * Holds a listening IPv4 socket on the given port of every local address until destruction; fd
 * stays -1 on failure.
 */
#include "TakenPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TakenPort::TakenPort(int port)
{
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // A failed bind or listen closes the socket, so taken() reports false.
    if (fd >= 0 && (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                    listen(fd, 4) != 0)) {
        close(fd);
        fd = -1;
    }
}

TakenPort::~TakenPort()
{
    if (fd >= 0)
        close(fd);
}
