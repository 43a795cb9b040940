// Stands in for the desktop class library's window-notified socket (CAsyncSocket): a
// non-blocking Windows Sockets socket whose network events arrive as calls on the UI thread.
// Here a QSocketNotifier on the event loop of the creating thread watches the descriptor;
// readiness to read becomes OnAccept on a listening socket, and on a connected one OnReceive
// while data waits or OnClose (error 0, or the WSAE number of a reset) when the peer has gone.
// A handler may delete its own socket.
#pragma once

#include "WinSock.h"
#include "WinTypes.h"

#include <memory>
#include <string>

#ifndef FD_READ
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#endif

class CAsyncSocket
{
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // A stream socket bound to the port (0: any) of the address (null: every local address),
    // reporting the events named. With reuseAddress the port may be bound again while
    // connections of an earlier socket on it linger. FALSE with WSAGetLastError on failure.
    BOOL Create(UINT port = 0,
                long events = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE,
                LPCSTR address = nullptr, BOOL reuseAddress = FALSE);
    BOOL Listen(int backlog = 5);
    // Changes the events reported from now on; 0 reports none until they are asked for again.
    BOOL AsyncSelect(long events);
    // Accepts a waiting connection into connected, which reports the events of this socket.
    virtual BOOL Accept(CAsyncSocket& connected, sockaddr* address = nullptr,
                        int* addressLength = nullptr);
    // Takes over a connected socket, reporting the events named.
    BOOL Attach(SOCKET s, long events = FD_READ | FD_WRITE | FD_OOB | FD_CONNECT | FD_CLOSE);
    // Non-blocking: SOCKET_ERROR with WSAEWOULDBLOCK when nothing can be done now.
    virtual int Receive(void* buf, int length, int flags = 0);
    virtual int Send(const void* buf, int length, int flags = 0);
    // The dotted address and port of this end.
    BOOL GetSockName(std::string& address, UINT& port);
    virtual void Close();

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    virtual void OnAccept(int /*error*/) {}
    virtual void OnReceive(int /*error*/) {}
    virtual void OnClose(int /*error*/) {}

private:
    struct Notifier;
    void watch(long events);
    void readable();
    std::unique_ptr<Notifier> notifier;
    long events_ = 0;
    bool listening = false;
};
