/*
 * Keeps one process-wide count of Windows Sockets users under a lazily made critical section: each
 * TCPSocket that starts the library counts once, and its destructor gives the count back only if
 * it was counted. The constructors make the stream descriptor and set its options in turn through
 * useOptions, which stops the chain and closes the socket on the first failure. bind and
 * connectWithin report failures through `failure`, which lets a probe trace expected errors as
 * answers instead of logging them. A copy shares the descriptor but counts as a user of its own.
 */
#include "TCPSocket.h"

#include "CTrace.h"

#include "Threads.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Guarded by countSection; it only rises on a successful start, so it never counts a user that
// never started Windows Sockets.
int socketUsers = 0;

// The section around the user count, made on first use (thread-safely) and never deleted, so
// sockets destroyed at process exit still find it.
CRITICAL_SECTION& countSection()
{
    static CRITICAL_SECTION* section = [] {
        auto* made = new CRITICAL_SECTION;
        InitializeCriticalSection(made);
        return made;
    }();
    return *section;
}

void enterCount()
{
    EnterCriticalSection(&countSection());
}

void UnlockCritSec()
{
    LeaveCriticalSection(&countSection());
}

const int bufferSize = 57344;

// A failed call's error: an error line, or, when the caller expects it as an answer, a value
// of the trace. The last error stays as the call left it.
void failure(CTrace& trace, const char* call, std::initializer_list<int> answers)
{
    // The error is read first, because building the text and tracing it may overwrite it.
    const int error = WSAGetLastError();
    const bool answer = std::find(answers.begin(), answers.end(), error) != answers.end();
    const std::string text = std::string(call) + (answer ? " answered, error=" : " failed, error=");
    if (answer)
        trace.value(text.c_str(), error);
    else
        trace.writeError(text.c_str(), error);
    WSASetLastError(error);
}

} // namespace

int TCPSocket::initWIN32Sockets()
{
    CTrace trace("int TCPSocket::initWIN32Sockets()", "TSCK");
    trace.entry();
    // A library whose own start failed would not have loaded on Windows: no socket may be made.
    if (const int startError = loadStartError) {
        trace.writeError("WSAStartup error:", startError);
        return -1;
    }
    enterCount();
    // Only the first user starts Windows Sockets; later users just add to the count.
    if (socketUsers == 0) {
        WSADATA data;
        int rc = WSAStartup(MAKEWORD(2, 0), &data);
        // Version 2.0 is asked for first; version 1.1 is the fallback when that start fails.
        if (rc != 0)
            rc = WSAStartup(MAKEWORD(1, 1), &data);
        if (rc != 0) {
            trace.writeError("WSAStartup error:", rc);
            // The lock is left on this early return too; otherwise every later start and stop
            // would block.
            UnlockCritSec();
            return -1;
        }
    }
    ++socketUsers;
    UnlockCritSec();
    return 0;
}

void TCPSocket::shutdownWIN32Sockets()
{
    CTrace trace("void TCPSocket::shutdownWIN32Sockets()", "TSCK");
    trace.entry();
    enterCount();
    // An unmatched stop is only traced, so the count never goes below zero and WSACleanup never
    // runs without a start.
    if (socketUsers <= 0) {
        trace.comment("less then equal zero");
    } else if (--socketUsers == 0) {
        trace.comment("Doing WSACleanup()");
        WSACleanup();
    }
    UnlockCritSec();
}

TCPSocket::TCPSocket() : address{}, counted(false)
{
    CTrace trace("TCPSocket::TCPSocket()", "TSCK");
    // A failed start leaves counted false, so the destructor will not give back a count it never
    // took.
    counted = initWIN32Sockets() == 0;
    address.sin_family = AF_INET;
}

TCPSocket::TCPSocket(int& rc, int port, char* addressBytes, int addressLength)
    : address{}, counted(false)
{
    CTrace trace("TCPSocket::TCPSocket(int&, int, char*, int)", "TSCK");
    trace.entry();
    // Set before any step, so each early return reports failure.
    rc = -1;
    if (initWIN32Sockets() != 0)
        return;
    counted = true;
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    // At most 4 bytes are copied: a length of 16 copies only the first 4, and a length of 2 fills
    // 2 while the rest stay zero from address{}.
    if (addressBytes != nullptr && addressLength > 0)
        std::memcpy(&address.sin_addr, addressBytes,
                    addressLength < 4 ? static_cast<size_t>(addressLength) : 4);
    descriptor = winsock::socket(AF_INET, SOCK_STREAM, 0);
    rc = descriptor;
    if (rc < 0) {
        trace.writeError("socket() failed, error=", WSAGetLastError());
        return;
    }
    // A zeroed linger has l_onoff 0, so close returns at once instead of lingering over unsent
    // data.
    linger off{};
    // Each useOptions call is skipped once an earlier one has set rc to -1.
    useOptions(rc, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
    const int on = 1;
    useOptions(rc, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    // The protocol often sends an acknowledgement and the next frame back to back; without
    // this the second waits for the peer's delayed acknowledgement of the first.
    useOptions(rc, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

TCPSocket::TCPSocket(int& rc, int port, int) : address{}, counted(false)
{
    CTrace trace("TCPSocket::TCPSocket(int&, int, int)", "TSCK");
    trace.entry();
    // Unlike the client constructor, the descriptor is made even when the start failed; only
    // `counted` records the outcome.
    counted = initWIN32Sockets() == 0;
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    descriptor = winsock::socket(AF_INET, SOCK_STREAM, 0);
    rc = descriptor;
    if (rc < 0) {
        trace.writeError("socket() failed, error=", WSAGetLastError());
        return;
    }
    // Both kernel buffers are set to 57344 bytes; a failure closes the socket and rc turns to -1.
    useOptions(rc, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bufferSize),
               sizeof bufferSize);
    useOptions(rc, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferSize),
               sizeof bufferSize);
}

TCPSocket::TCPSocket(const TCPSocket& other) : Socket(other), address(other.address), counted(false)
{
    CTrace trace("TCPSocket::TCPSocket(const TCPSocket&)", "TSCK");
    // The copy shares the descriptor and address, but counts as a user of its own because its
    // destructor will also stop once.
    counted = initWIN32Sockets() == 0;
}

TCPSocket& TCPSocket::operator=(const TCPSocket& other)
{
    // counted is left unchanged: the object has already counted itself, and its destructor must
    // give back exactly that one count.
    Socket::operator=(other);
    address = other.address;
    return *this;
}

TCPSocket::~TCPSocket()
{
    CTrace trace("TCPSocket::~TCPSocket()", "TSCK");
    if (counted)
        shutdownWIN32Sockets();
}

// Sets one option while the socket is still usable; a failing option closes it (rc = -1).
void TCPSocket::useOptions(int& rc, int level, int name, const char* value, int length)
{
    if (rc < 0)
        return;
    if (winsock::setsockopt(descriptor, level, name, value, length) != 0) {
        CTrace trace("TCPSocket::setsockopt()", "TSCK");
        trace.writeError("setsockopt() failed, error=", WSAGetLastError());
        // close ends the descriptor, so the caller sees rc -1 and a socket that cannot be used.
        close();
        rc = -1;
    }
}

int TCPSocket::bind()
{
    // An empty list means every bind error is logged as an error.
    return bind({});
}

int TCPSocket::bind(std::initializer_list<int> answers)
{
    CTrace trace("int TCPSocket::bind()", "TSCK");
    trace.entry();
    const int rc =
        winsock::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc != 0)
        failure(trace, "bind()", answers);
    return rc;
}

int TCPSocket::connect()
{
    // A negative time-out connects without a limit.
    return connectWithin(-1);
}

int TCPSocket::connectWithin(long milliseconds, std::initializer_list<int> answers)
{
    CTrace trace("int TCPSocket::connectWithin(long)", "TSCK");
    trace.entry();
    if (winsock::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address,
                         milliseconds) != 0) {
        failure(trace, "connect()", answers);
        return -1;
    }
    return 0;
}

int TCPSocket::accept(TCPSocket& peer)
{
    CTrace trace("int TCPSocket::accept(TCPSocket&)", "TSCK");
    trace.entry();
    sockaddr_in from{};
    int length = sizeof from;
    const int accepted = winsock::accept(descriptor, reinterpret_cast<sockaddr*>(&from), &length);
    if (accepted < 0) {
        trace.writeError("accept() failed, error=", WSAGetLastError());
        return -1;
    }
    // The peer takes over the accepted descriptor; its own counted flag stays as it was when it
    // was made.
    peer.descriptor = accepted;
    peer.setAddress(&from);
    return accepted;
}

void TCPSocket::setAddress(sockaddr_in* from)
{
    // from must point at a whole sockaddr_in; the full structure is copied.
    std::memcpy(&address, from, sizeof address);
}
