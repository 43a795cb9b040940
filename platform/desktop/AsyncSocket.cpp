/*
 * Drives a socket's event callbacks from a Qt notifier that watches only for readability. Create
 * binds a non-blocking stream socket; Listen, Attach or AsyncSelect then start the notifier
 * through watch. Each activation runs readable, which uses the listening flag and a one-byte peek
 * to choose OnAccept, OnReceive or OnClose. The file-wide dispatching pointer marks the notifier
 * whose signal is being handled, so a handler that closes its socket gets that notifier deleted
 * later instead of at once.
 */
#include "AsyncSocket.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

struct CAsyncSocket::Notifier {
    QSocketNotifier* read = nullptr;
};

namespace
{

// The notifier whose signal is being handled: deleting it then must wait for the event loop.
QSocketNotifier* dispatching = nullptr;

// Disables and disconnects first, so no further activation reaches the socket; the notifier being
// dispatched goes through deleteLater, as it must not be freed inside its own signal.
void release(QSocketNotifier* notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    QObject::disconnect(notifier, nullptr, nullptr, nullptr);
    if (notifier == dispatching)
        notifier->deleteLater();
    else
        delete notifier;
}

bool makeNonBlocking(SOCKET s)
{
    int flags = ::fcntl(s, F_GETFL);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

CAsyncSocket::CAsyncSocket() : notifier(std::make_unique<Notifier>()) {}

// Derived parts are gone by now, so this class's Close runs, releasing the notifier and the
// descriptor.
CAsyncSocket::~CAsyncSocket()
{
    CAsyncSocket::Close();
}

BOOL CAsyncSocket::Create(UINT port, long events, LPCSTR address, BOOL reuseAddress)
{
    if (m_hSocket != INVALID_SOCKET) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    SOCKET s = winsock::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return FALSE;
    int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<unsigned short>(port));
    local.sin_addr.s_addr = address ? ::inet_addr(address) : htonl(INADDR_ANY);
    if ((reuseAddress && winsock::setsockopt(s, SOL_SOCKET, SO_REUSEADDR,
                                             reinterpret_cast<const char*>(&on), sizeof on) != 0) ||
        winsock::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        !makeNonBlocking(s)) {
        // Any failed step closes the new socket while keeping the first error for WSAGetLastError,
        // since closesocket may set its own.
        int error = WSAGetLastError();
        closesocket(s);
        WSASetLastError(error);
        return FALSE;
    }
    m_hSocket = s;
    // The events are stored, but nothing is watched until Listen, Attach or AsyncSelect.
    events_ = events;
    return TRUE;
}

BOOL CAsyncSocket::Listen(int backlog)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    if (winsock::listen(m_hSocket, backlog) != 0)
        return FALSE;
    // The flag routes readiness to OnAccept instead of the peek; watching starts only once
    // connections can arrive.
    listening = true;
    watch(events_);
    return TRUE;
}

BOOL CAsyncSocket::AsyncSelect(long events)
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(WSAENOTSOCK);
        return FALSE;
    }
    events_ = events;
    watch(events);
    return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected, sockaddr* address, int* addressLength)
{
    if (m_hSocket == INVALID_SOCKET || connected.m_hSocket != INVALID_SOCKET) {
        WSASetLastError(m_hSocket == INVALID_SOCKET ? WSAENOTSOCK : WSAEINVAL);
        return FALSE;
    }
    SOCKET s = winsock::accept(m_hSocket, address, addressLength);
    if (s == INVALID_SOCKET)
        return FALSE;
    // The connected socket takes this socket's events and starts watching at once.
    return connected.Attach(s, events_);
}

BOOL CAsyncSocket::Attach(SOCKET s, long events)
{
    if (m_hSocket != INVALID_SOCKET || s == INVALID_SOCKET || !makeNonBlocking(s)) {
        WSASetLastError(WSAEINVAL);
        return FALSE;
    }
    m_hSocket = s;
    events_ = events;
    watch(events);
    return TRUE;
}

int CAsyncSocket::Receive(void* buf, int length, int flags)
{
    return winsock::recv(m_hSocket, static_cast<char*>(buf), length, flags);
}

int CAsyncSocket::Send(const void* buf, int length, int flags)
{
    return winsock::send(m_hSocket, static_cast<const char*>(buf), length, flags);
}

BOOL CAsyncSocket::GetSockName(std::string& address, UINT& port)
{
    sockaddr_in local{};
    int length = sizeof local;
    if (winsock::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return FALSE;
    address = winsock::inet_ntoa(local.sin_addr);
    port = ntohs(local.sin_port);
    return TRUE;
}

void CAsyncSocket::Close()
{
    // release accepts null, so Close may run twice, as when Close is followed by the destructor.
    release(notifier->read);
    notifier->read = nullptr;
    if (m_hSocket != INVALID_SOCKET)
        closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
    listening = false;
}

void CAsyncSocket::watch(long events)
{
    release(notifier->read);
    notifier->read = nullptr;
    // FD_WRITE, FD_OOB and FD_CONNECT alone leave no notifier; only the read-side events are
    // watched.
    if (!(events & (FD_READ | FD_ACCEPT | FD_CLOSE)))
        return;
    notifier->read = new QSocketNotifier(m_hSocket, QSocketNotifier::Read);
    QObject::connect(notifier->read, &QSocketNotifier::activated, [this] { readable(); });
}

// One readiness report: the handler runs last, as it may delete this socket.
void CAsyncSocket::readable()
{
    // dispatching is swapped in and restored on every return by Restore's destructor, so nested
    // activations see their own notifier.
    QSocketNotifier* current = notifier->read;
    QSocketNotifier* outer = dispatching;
    dispatching = current;
    struct Restore {
        QSocketNotifier* outer;
        ~Restore() { dispatching = outer; }
    } restore{outer};

    if (listening) {
        if (events_ & FD_ACCEPT)
            OnAccept(0);
        return;
    }
    char probe;
    // A one-byte peek tells waiting data from end of stream without taking anything OnReceive will
    // read.
    ssize_t n = ::recv(m_hSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if (events_ & FD_READ)
            OnReceive(0);
        else
            current->setEnabled(false); // nobody reads: don't spin on the waiting data
        return;
    }
    // A wake-up with nothing to read yet is ignored, and the notifier stays on.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // The peer has gone: report it once.
    int error = 0;
    // Reading 0 bytes is an orderly close, reported as 0; a reset gives WSAECONNRESET, and any
    // other error WSAECONNABORTED.
    if (n < 0)
        error = errno == ECONNRESET ? WSAECONNRESET : WSAECONNABORTED;
    // Disabling stops the closed, still readable descriptor from firing again, so OnClose comes
    // once.
    current->setEnabled(false);
    if (events_ & FD_CLOSE)
        OnClose(error);
}
