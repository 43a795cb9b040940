#include "ListeningSocket.h"

#include <cerrno>
#include <cstring>

#include "TCPSocket.h"
#include "WinSock.h"

TCPSocket* ListenOn(const std::string& address, int port, std::string& reason)
{
    if (port < 0 || port > 65535) {
        reason = "no such port";
        return nullptr;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<unsigned short>(port));
    if (inet_aton(address.c_str(), &where.sin_addr) == 0) {
        reason = "not an IPv4 address";
        return nullptr;
    }
    int rc = -1;
    // Made as a client's socket is: the library's listening socket fixes its buffers at
    // 56 KiB, which would hold every upload and reply to that window; the simulator's
    // connections size theirs as the system sees fit, as a real server's do.
    auto* socket = new TCPSocket(rc, port, reinterpret_cast<char*>(&where.sin_addr),
                                 static_cast<int>(sizeof where.sin_addr));
    // Bound and listened on by the system calls themselves, so that their reason is at hand.
    if (rc < 0 ||
        ::bind(socket->getDescriptor(), reinterpret_cast<const sockaddr*>(&where), sizeof where) !=
            0 ||
        ::listen(socket->getDescriptor(), 16) != 0) {
        reason = rc < 0 ? "no socket" : std::strerror(errno);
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
