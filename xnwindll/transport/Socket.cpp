/*
 * Wraps one WinSock descriptor with traced listen, send, receive and close calls, plus host,
 * address and service lookups. A process-wide select timeout, 100000 ms until setSelectTimeout
 * changes it, bounds the select-then-act calls and the send wait that limitSendWait sets, and is
 * the default for ReceiveDeadline. Copies share the descriptor number, and the destructor leaves
 * the socket open: only close() closes it, and marks the object with -1. Lookups that go through
 * gethostbyname_R free the entry after copying what they need from it.
 */
#include "Socket.h"

#include "CTrace.h"
#include "HostAddress.h"
#include "HostNameCache.h"
#include "Str.h"
#include "WinSock.h"

#include <atomic>
#include <cstring>

namespace
{

// Milliseconds; atomic so that threads setting and reading it do not race.
std::atomic<long> selectTimeout{100000};

// Repeats a receive that a signal interrupted.
int receiveFrom(int descriptor, char* buffer, int length, int flags)
{
    int rc;
    do {
        rc = winsock::recv(descriptor, buffer, length, flags);
    } while (rc == SOCKET_ERROR && WSAGetLastError() == WSAEINTR);
    return rc;
}

} // namespace

// -1 marks an object with no socket; close() returns 0 at once for it.
Socket::Socket() : descriptor(-1)
{
    CTrace trace("Socket::Socket()", "SK07");
}

// Copies the number only, so both objects refer to the same socket.
Socket::Socket(const Socket& other) : descriptor(other.descriptor)
{
    CTrace trace("Socket::Socket(const Socket&)", "SK07");
}

Socket& Socket::operator=(const Socket& other)
{
    descriptor = other.descriptor;
    return *this;
}

// The socket stays open; only close() closes it.
Socket::~Socket()
{
    CTrace trace("Socket::~Socket()", "SK08");
}

void Socket::setSelectTimeout(long milliseconds)
{
    // Applies to later waits; a select already under way keeps the value it was given.
    selectTimeout = milliseconds;
}

long Socket::getSelectTimeout()
{
    return selectTimeout;
}

int Socket::listen(int backlog)
{
    CTrace trace("int Socket::listen(int)", "SK09");
    trace.entry();
    const int rc = winsock::listen(descriptor, backlog);
    if (rc != 0)
        trace.writeError("::listen() failed in Socket::listen(), rc=", WSAGetLastError());
    return rc;
}

int Socket::send(const char* buffer, int length)
{
    CTrace trace("int Socket::send(char*, int)", "SK10");
    trace.entry();
    const int rc = winsock::send(descriptor, buffer, length, 0);
    if (rc == SOCKET_ERROR)
        trace.writeError("::send() failed in Socket::send(), rc=", WSAGetLastError());
    return rc;
}

int Socket::sendFile(int file, long long& offset, int length)
{
    CTrace trace("int Socket::sendFile(int, long long&, int)", "SK10");
    trace.entry();
    const int rc = winsock::transmitFile(descriptor, file, offset, length);
    if (rc == SOCKET_ERROR)
        trace.writeError("sendfile() failed in Socket::sendFile(), rc=", WSAGetLastError());
    return rc;
}

int Socket::selectAndSend(const char* buffer, int length)
{
    CTrace trace("int Socket::selectAndSend(char*, int)", "SK10");
    trace.entry();
    // A time-out (0) and a select error both give -1, and nothing is sent.
    if (winsock::select(descriptor, WSAWaitFor::write, selectTimeout) != 1) {
        trace.writeError("select() failed in Socket::selectAndSend(), error=", WSAGetLastError());
        return -1;
    }
    return send(buffer, length);
}

// SO_SNDTIMEO takes a DWORD of milliseconds, so the current timeout is loaded once and passed by
// address; a later setSelectTimeout does not change an option that is already set.
int Socket::limitSendWait()
{
    const DWORD milliseconds = static_cast<DWORD>(selectTimeout.load());
    return winsock::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO,
                               reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds);
}

int Socket::receive(char* buffer, int length)
{
    CTrace trace("int Socket::receive(char*, int)", "SK11");
    trace.entry();
    const int rc = receiveFrom(descriptor, buffer, length, 0);
    if (rc == SOCKET_ERROR)
        trace.writeError("::recv() failed in Socket::receive(), rc=", WSAGetLastError());
    return rc;
}

int Socket::selectAndReceive(char* buffer, int length)
{
    CTrace trace("int Socket::selectAndReceive(char*, int)", "SK11");
    trace.entry();
    if (winsock::select(descriptor, WSAWaitFor::read, selectTimeout) != 1) {
        trace.writeError("select() failed in Socket::selectAndReceive(), error=",
                         WSAGetLastError());
        return -1;
    }
    return receive(buffer, length);
}

// The bytes stay queued for a later receive; unlike receive, a failure is not traced.
int Socket::peek(char* buffer, int length)
{
    CTrace trace("int Socket::peek(char*, int)", "SK12");
    trace.entry();
    return receiveFrom(descriptor, buffer, length, MSG_PEEK);
}

int Socket::receiveWithin(char* buffer, int length, long milliseconds, bool peekOnly)
{
    const int flags = peekOnly ? MSG_PEEK : 0;
    // Data that is already there costs one call; the wait comes only when nothing is.
    const int rc = receiveFrom(descriptor, buffer, length, flags | MSG_DONTWAIT);
    // Bytes, 0 for a closed peer, or any error other than would-block go straight back.
    if (rc != SOCKET_ERROR || WSAGetLastError() != WSAEWOULDBLOCK)
        return rc;
    // A negative wait becomes 0, a poll; unless select reports the socket readable, the result is
    // -1.
    if (winsock::select(descriptor, WSAWaitFor::read, milliseconds < 0 ? 0 : milliseconds) != 1)
        return -1;
    // A blocking receive, now that select has reported data or a close waiting.
    return receiveFrom(descriptor, buffer, length, flags);
}

int Socket::close()
{
    CTrace trace("int Socket::close()", "SK13");
    trace.entry();
    if (descriptor == -1)
        return 0;
    // An unconnected socket cannot be shut down; closing it is all that matters.
    winsock::shutdown(descriptor, SD_BOTH);
    const int rc = closesocket(descriptor);
    // Cleared even when closesocket fails, so a second close returns 0 rather than closing the
    // same number again.
    descriptor = -1;
    if (rc != 0)
        trace.writeError("Socket::close() failed, rc=", WSAGetLastError());
    return rc;
}

int Socket::getHostName(Str& name)
{
    CTrace trace("int Socket::getHostName(Str&)", "SK14");
    trace.entry();
    char local[256];
    const int rc = winsock::gethostname(local, sizeof local);
    if (rc != 0)
        return rc;
    HostEntry entry;
    // Resolves the short local name to the name the lookup returns.
    if (gethostbyname_R(local, entry) != 0)
        return -1;
    name = entry.name;
    freehostbyname_R(entry);
    return 0;
}

int Socket::getHostAddr(Str& address)
{
    CTrace trace("int Socket::getHostAddr(Str&)", "SK14");
    trace.entry();
    char local[256];
    const int rc = winsock::gethostname(local, sizeof local);
    if (rc != 0)
        return rc;
    WSAHostEntry entry;
    if (winsock::gethostbyname(local, entry) != 0)
        return -1;
    in_addr first;
    // Only the first 4 bytes of the first address are used, read as an IPv4 address.
    std::memcpy(&first, entry.address, 4);
    address = winsock::inet_ntoa(first).c_str();
    return 0;
}

int Socket::getIpAddress(Str& name, long& address)
{
    CTrace trace("int Socket::getIpAddress(Str&, long&)", "SK15");
    trace.entry();
    HostEntry entry;
    const int rc = gethostbyname_R(name.ptr(), entry);
    if (rc != 0)
        return rc;
    ULONG value;
    // memcpy copies the 4 address bytes into the integer as they are, with no typed read of the
    // lookup's buffer.
    std::memcpy(&value, entry.address, 4);
    address = value;
    freehostbyname_R(entry);
    return 0;
}

int Socket::getTcpPort(const Str& service, short& port)
{
    CTrace trace("int Socket::getTcpPort(const Str&, short&)", "SK16");
    trace.entry();
    unsigned short networkPort = 0;
    if (winsock::getservbyname(service.ptr(), "tcp", networkPort) != 0) {
        trace.writeError("getservbyname() in Socket::getTcpPort() failed, service=", service.ptr());
        return -1;
    }
    // getservbyname gives the port in network byte order; ntohs turns it into host order.
    port = static_cast<short>(ntohs(networkPort));
    return 0;
}

int Socket::getHostAddress(Str& name, HostAddress& address, char*& bytes, long& length)
{
    CTrace trace("int Socket::getHostAddress(Str&, HostAddress&, char*&, long&)", "SK17");
    trace.entry();
    // Dotted text is converted without a lookup; INADDR_NONE, which inet_addr returns for text it
    // cannot parse, gives 1 rather than -1, so a caller can tell a bad literal from a failed
    // lookup.
    if (isIPAddress(name)) {
        const ULONG value = getInetAddr(name);
        if (value == INADDR_NONE)
            return 1;
        address.set(reinterpret_cast<const char*>(&value), 4);
    } else {
        HostEntry entry;
        if (gethostbyname_R(name.ptr(), entry) != 0)
            return -1;
        address.set(reinterpret_cast<const char*>(entry.address), entry.length);
        freehostbyname_R(entry);
    }
    // Read back from address after set, so they describe what address now holds.
    bytes = address.ptr();
    length = address.length();
    return 0;
}

int Socket::getHostAddress(Str& name, HostAddress& address, char*& bytes, LONG& length)
{
    // Forwards through a long and narrows the result back to LONG.
    long wide = length;
    const int rc = getHostAddress(name, address, bytes, wide);
    length = static_cast<LONG>(wide);
    return rc;
}

int Socket::getIpAddress(Str& name, LONG& address)
{
    long wide = address;
    const int rc = getIpAddress(name, wide);
    address = static_cast<LONG>(wide);
    return rc;
}

// Digits and full stops are single bytes in every multibyte code page, so bytes serve here.
int Socket::isIPAddress(const Str& text)
{
    // Any text of digits and dots passes, even empty text or "999.1"; inet_addr then decides
    // whether it parses.
    for (const char* p = text.ptr(); *p != '\0'; ++p) {
        if ((*p < '0' || *p > '9') && *p != '.')
            return 0;
    }
    return 1;
}

ULONG Socket::getInetAddr(const Str& text)
{
    // The address in network byte order, or INADDR_NONE when the text is not a valid dotted
    // address.
    return inet_addr(text.ptr());
}
