#include "ListeningSocket.h"

#include "TCPSocket.h"
#include "WinSock.h"

TCPSocket* ListenOn(const std::string& address, int port)
{
    if (port < 0 || port > 65535)
        return nullptr;
    int rc = -1;
    auto* socket = new TCPSocket(rc, port, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<unsigned short>(port));
    where.sin_addr.s_addr = inet_addr(address.c_str());
    socket->setAddress(&where);
    if (rc < 0 || socket->bind() != 0 || socket->listen(16) != 0) {
        socket->close();
        delete socket;
        return nullptr;
    }
    // Accepted connections inherit it: an acknowledgement and the next message, sent back to
    // back, go out at once.
    const int on = 1;
    winsock::setsockopt(socket->getDescriptor(), IPPROTO_TCP, TCP_NODELAY,
                        reinterpret_cast<const char*>(&on), sizeof on);
    return socket;
}
