#pragma once

#include "Socket.h"
#include "WinSock.h"

#include <initializer_list>

// An IPv4 TCP socket with its address. Every TCPSocket counts as one user of Windows Sockets
// from construction to destruction: the first user starts them, the last one stops them.
class TCPSocket : public Socket
{
public:
    TCPSocket();
    // A client socket for port and address (not yet connected); rc = descriptor or -1.
    TCPSocket(int& rc, int port, char* addressBytes, int addressLength);
    // A socket for a local port on every interface (not yet bound); rc = descriptor or -1.
    TCPSocket(int& rc, int port, int unused);
    TCPSocket(const TCPSocket& other);
    TCPSocket& operator=(const TCPSocket& other);
    ~TCPSocket() override;

    int bind() override;
    int connect() override;
    // bind for a probe that expects failures as answers: an error among `answers` (Windows
    // Sockets numbers) is traced as the answer, not logged as an error.
    int bind(std::initializer_list<int> answers);
    // connect, given up after the time-out (WSAETIMEDOUT; a negative one waits without limit);
    // 0 or -1. An error among `answers` is traced, as bind's.
    int connectWithin(long milliseconds, std::initializer_list<int> answers = {});
    // The peer takes the accepted descriptor and address; the new descriptor or -1.
    int accept(TCPSocket& peer);
    void setAddress(sockaddr_in* from);

    // The process-wide count of users; 0 or -1 when Windows Sockets cannot be started.
    static int initWIN32Sockets();
    static void shutdownWIN32Sockets();

    // The library's own start of Windows Sockets when it loaded, set by its load handling: 0,
    // else the cause. A Linux library cannot refuse to load, so while this is not 0 no socket
    // is made, as none could be from a library that failed to load. Inline, so the two builds
    // of the library share it.
    static inline int loadStartError = 0;

private:
    void useOptions(int& rc, int level, int name, const char* value, int length);

    sockaddr_in address;
    // Whether this object was counted, so its destructor never stops another user's start.
    bool counted;
};
