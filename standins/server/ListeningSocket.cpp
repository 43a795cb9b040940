#include "ListeningSocket.h"

#include "TCPSocket.h"
#include "WinSock.h"

TCPSocket* ListenOn(const std::string& address, int port)
{
    if (port < 0 || port > 65535)
        return nullptr;
    int rc = -1;
    // Made as a client's socket is: the library's listening socket fixes its buffers at
    // 56 KiB, which would hold every upload and reply to that window; the simulator's
    // connections size theirs as the system sees fit, as a real server's do.
    const in_addr_t bytes = inet_addr(address.c_str());
    auto* socket = new TCPSocket(rc, port, const_cast<char*>(reinterpret_cast<const char*>(&bytes)),
                                 static_cast<int>(sizeof bytes));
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
