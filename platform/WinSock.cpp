/*
 * Maps Windows Sockets calls onto POSIX sockets. Each call makes the matching system call and
 * turns a failure's errno into a WSA code in a per-thread last error, which WSAGetLastError reads.
 * WSAStartup and WSACleanup keep a shared count under a mutex, and socket refuses to work while
 * that count is zero. Test hooks can force a failure at named steps. Waits go through select,
 * which polls in short slices so that a stop request on the calling thread ends them. Service
 * look-ups can be pointed at a file that WinSockUseServicesFile names.
 */
#include "WinSock.h"

#include "FaultHooks.h"
#include "Threads.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace
{

std::mutex startMutex;
// Successful WSAStartup calls less WSACleanup calls; it never goes below zero.
int startCount = 0;

// Each thread sees only the errors of its own calls.
thread_local int lastError = 0;

// Longest wait between two looks at a stop request of the calling thread.
const int stopCheckSlice = 50;

// True when a test armed the step's failure hook; its error is then the last error.
bool injected(const char* step)
{
    // 0 means the step's hook is not armed. Otherwise the hook's error becomes the last error, so
    // a caller only has to return its failure value.
    const int error = PlatformFault(step);
    if (error == 0)
        return false;
    lastError = error;
    return true;
}

// Both EBADF and ENOTSOCK become WSAENOTSOCK. Any errno not listed here, ENOENT for one, becomes
// WSAENETDOWN.
int wsaErrorOf(int error)
{
    switch (error) {
    case EINTR:
        return WSAEINTR;
    case EBADF:
        return WSAENOTSOCK;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EFAULT:
        return WSAEFAULT;
    case EINVAL:
        return WSAEINVAL;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case EAGAIN:
        return WSAEWOULDBLOCK;
    case EINPROGRESS:
        return WSAEINPROGRESS;
    case EALREADY:
        return WSAEALREADY;
    case ENOTSOCK:
        return WSAENOTSOCK;
    case EDESTADDRREQ:
        return WSAEDESTADDRREQ;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EPROTOTYPE:
        return WSAEPROTOTYPE;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
        return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
        return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case ENETRESET:
        return WSAENETRESET;
    case ECONNABORTED:
        return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE:
        return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case EISCONN:
        return WSAEISCONN;
    case ENOTCONN:
        return WSAENOTCONN;
    case ESHUTDOWN:
        return WSAESHUTDOWN;
    case ETIMEDOUT:
        return WSAETIMEDOUT;
    case ECONNREFUSED:
        return WSAECONNREFUSED;
    case ENAMETOOLONG:
        return WSAENAMETOOLONG;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return WSAEHOSTUNREACH;
    default:
        return WSAENETDOWN;
    }
}

// Records the cause of a failed system call and returns the Windows failure value.
int failed(int result = SOCKET_ERROR)
{
    // This reads errno, so nothing that may change errno can run between the failed call and this
    // one.
    lastError = wsaErrorOf(errno);
    return result;
}

// Used for failures found here rather than by a system call.
int failWith(int error)
{
    lastError = error;
    return SOCKET_ERROR;
}

// A blocking call that waited out its SO_SNDTIMEO or SO_RCVTIMEO, which Windows reports as
// WSAETIMEDOUT (Linux says EAGAIN, as for a socket that may not wait at all).
bool expired(SOCKET s, int flags)
{
    // With MSG_DONTWAIT the caller asked not to wait, so EAGAIN only means the call would block.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || (flags & MSG_DONTWAIT))
        return false;
    // A nonblocking socket's EAGAIN means the call would block. If fcntl fails, the failure does
    // not count as a time-out.
    const int mode = ::fcntl(s, F_GETFL);
    return mode >= 0 && !(mode & O_NONBLOCK);
}

int lookupErrorOf(int gaiError)
{
    // EAI_SYSTEM carries its cause in errno. Any code not listed becomes WSANO_RECOVERY.
    switch (gaiError) {
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_MEMORY:
        return WSAENOBUFS;
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return WSAHOST_NOT_FOUND;
    case EAI_SYSTEM:
        return wsaErrorOf(errno);
    default:
        return WSANO_RECOVERY;
    }
}

bool started()
{
    std::lock_guard<std::mutex> guard(startMutex);
    return startCount > 0;
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (injected("winsock.startup"))
        return lastError;
    if (data == nullptr)
        return WSAEFAULT;
    // The low byte is the major version and the high byte the minor one. For example, 1.0 is
    // refused, 2.0 is granted as asked, and 3.1 is capped to 2.2.
    const int major = LOBYTE(versionRequested);
    const int minor = HIBYTE(versionRequested);
    // A refused or failed start leaves the count unchanged. This call returns its error rather
    // than setting the last error.
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    data->wHighVersion = MAKEWORD(2, 2);
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? MAKEWORD(2, 2) : versionRequested;
    std::lock_guard<std::mutex> guard(startMutex);
    ++startCount;
    return 0;
}

int WSACleanup()
{
    std::lock_guard<std::mutex> guard(startMutex);
    // Each cleanup must match a start. An extra cleanup fails and leaves the count at zero.
    if (startCount <= 0)
        return failWith(WSANOTINITIALISED);
    --startCount;
    return 0;
}

int WSAGetLastError()
{
    return lastError;
}

void WSASetLastError(int error)
{
    lastError = error;
}

int closesocket(SOCKET s)
{
    // Linux releases the descriptor even when close is interrupted, so EINTR is no failure.
    if (::close(s) != 0 && errno != EINTR)
        return failed();
    return 0;
}

namespace winsock
{

// This is the only call here that checks the start count; every other call goes straight to the
// system.
SOCKET socket(int family, int type, int protocol)
{
    if (injected("winsock.socket"))
        return INVALID_SOCKET;
    if (!started())
        return failWith(WSANOTINITIALISED);
    // Descriptors are not handed on to the commands the client runs.
    const int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return s < 0 ? failed(INVALID_SOCKET) : s;
}

int bind(SOCKET s, const sockaddr* address, int length)
{
    if (injected("winsock.bind"))
        return SOCKET_ERROR;
    // A negative length would turn into a huge socklen_t.
    if (length < 0)
        return failWith(WSAEFAULT);
    return ::bind(s, address, static_cast<socklen_t>(length)) == 0 ? 0 : failed();
}

int listen(SOCKET s, int backlog)
{
    return ::listen(s, backlog) == 0 ? 0 : failed();
}

SOCKET accept(SOCKET s, sockaddr* address, int* length)
{
    // The size is 0 when no length is given or it is not positive. A null address passes no size
    // at all.
    socklen_t size = length != nullptr && *length > 0 ? static_cast<socklen_t>(*length) : 0;
    int peer;
    // An interrupted accept is retried here, while send and recv report EINTR.
    do {
        peer = ::accept4(s, address, address != nullptr ? &size : nullptr, SOCK_CLOEXEC);
    } while (peer < 0 && errno == EINTR);
    if (peer < 0)
        return failed(INVALID_SOCKET);
    if (length != nullptr)
        *length = static_cast<int>(size);
    return peer;
}

int connect(SOCKET s, const sockaddr* address, int length)
{
    return connect(s, address, length, -1);
}

// A negative time-out makes a plain blocking connect, and if that connect is interrupted, the wait
// for it has no limit. With a time-out, the socket is nonblocking only for the connect call
// itself; its own flags come back at once, so later sends and receives block as before.
int connect(SOCKET s, const sockaddr* address, int length, long timeoutMilliseconds)
{
    if (injected("winsock.connect"))
        return SOCKET_ERROR;
    if (length < 0)
        return failWith(WSAEFAULT);
    int rc = 0;
    int flags = -1;
    if (timeoutMilliseconds >= 0) {
        // The connect goes on in the background while the wait below bounds it.
        flags = ::fcntl(s, F_GETFL);
        if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0)
            return failed();
    }
    rc = ::connect(s, address, static_cast<socklen_t>(length));
    // This is kept before the fcntl below can overwrite errno.
    const int connectError = errno;
    if (flags >= 0)
        ::fcntl(s, F_SETFL, flags);
    if (rc == 0)
        return 0;
    if (connectError != EINTR && connectError != EINPROGRESS) {
        errno = connectError;
        return failed();
    }
    // An interrupted or background connect goes on: wait for its outcome.
    if (select(s, WSAWaitFor::write, timeoutMilliseconds) != 1)
        return SOCKET_ERROR;
    // select returned 1: the socket became writable, which also happens when the connect failed,
    // so SO_ERROR holds the outcome. When select returned 0 or SOCKET_ERROR, the last error it set
    // (WSAETIMEDOUT, WSAEINTR) stands.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return failed();
    if (error != 0)
        return failWith(wsaErrorOf(error));
    return 0;
}

int send(SOCKET s, const char* buffer, int length, int flags)
{
    if (injected("winsock.send"))
        return SOCKET_ERROR;
    if (length < 0)
        return failWith(WSAEFAULT);
    // MSG_NOSIGNAL turns a closed peer into EPIPE, reported as WSAECONNRESET, instead of a
    // SIGPIPE. The count sent may be less than length.
    const ssize_t sent = ::send(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (sent < 0 && expired(s, flags))
        return failWith(WSAETIMEDOUT);
    return sent < 0 ? failed() : static_cast<int>(sent);
}

// Sends up to count bytes of file from offset and advances offset by what was sent. On failure
// offset is left unchanged.
int transmitFile(SOCKET s, int file, long long& offset, int count)
{
    if (injected("winsock.send"))
        return SOCKET_ERROR;
    if (count < 0)
        return failWith(WSAEFAULT);
    // sendfile has no MSG_NOSIGNAL: the signal a closed peer raises is held on this thread
    // and taken back, so that the call fails as send does instead of ending the process.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    // When SIGPIPE was already blocked, a SIGPIPE pending from before must not be taken. A second
    // one merges into it, so nothing is taken in that case.
    const bool heldAlready = sigismember(&before, SIGPIPE) == 1;
    sigset_t pendingBefore;
    sigemptyset(&pendingBefore);
    if (heldAlready)
        sigpending(&pendingBefore);
    off_t at = static_cast<off_t>(offset);
    const ssize_t sent = ::sendfile(s, file, &at, static_cast<size_t>(count));
    const int error = errno;
    if (sent < 0 && error == EPIPE && sigismember(&pendingBefore, SIGPIPE) != 1) {
        const timespec none{0, 0};
        // A zero wait removes the SIGPIPE this call raised without blocking.
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    if (!heldAlready)
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The signal calls above may change errno; expired and failed need sendfile's errno.
    errno = error;
    // Flags 0: only the socket's own blocking mode and SO_SNDTIMEO decide whether this was a
    // time-out.
    if (sent < 0 && expired(s, 0))
        return failWith(WSAETIMEDOUT);
    if (sent < 0)
        return failed();
    offset = static_cast<long long>(at);
    return static_cast<int>(sent);
}

int recv(SOCKET s, char* buffer, int length, int flags)
{
    if (injected("winsock.recv"))
        return SOCKET_ERROR;
    if (length < 0)
        return failWith(WSAEFAULT);
    // 0 means the peer closed its side in order.
    const ssize_t got = ::recv(s, buffer, static_cast<size_t>(length), flags);
    if (got < 0 && expired(s, flags))
        return failWith(WSAETIMEDOUT);
    return got < 0 ? failed() : static_cast<int>(got);
}

int shutdown(SOCKET s, int how)
{
    return ::shutdown(s, how) == 0 ? 0 : failed();
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length)
{
    if (length < 0)
        return failWith(WSAEFAULT);
    // Windows passes these time-outs as a DWORD in milliseconds, while Linux wants a timeval. For
    // example, 2500 becomes 2 seconds and 500000 microseconds, and 0 means no limit in both.
    if (level == SOL_SOCKET && (name == SO_SNDTIMEO || name == SO_RCVTIMEO)) {
        DWORD milliseconds = 0;
        if (value == nullptr || length < static_cast<int>(sizeof milliseconds))
            return failWith(WSAEFAULT);
        std::memcpy(&milliseconds, value, sizeof milliseconds);
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
        limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
        return ::setsockopt(s, level, name, &limit, sizeof limit) == 0 ? 0 : failed();
    }
    // Any other option is passed through as given.
    return ::setsockopt(s, level, name, value, static_cast<socklen_t>(length)) == 0 ? 0 : failed();
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length)
{
    if (length == nullptr || *length < 0)
        return failWith(WSAEFAULT);
    // The length goes in as the buffer's size and comes back as the size written.
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getsockopt(s, level, name, value, &size) != 0)
        return failed();
    *length = static_cast<int>(size);
    return 0;
}

// getsockname and getpeername share their handling of the Windows int length.
int nameOf(int (*call)(int, sockaddr*, socklen_t*), SOCKET s, sockaddr* address, int* length)
{
    if (length == nullptr || *length < 0)
        return failWith(WSAEFAULT);
    socklen_t size = static_cast<socklen_t>(*length);
    if (call(s, address, &size) != 0)
        return failed();
    *length = static_cast<int>(size);
    return 0;
}

int getsockname(SOCKET s, sockaddr* address, int* length)
{
    return nameOf(::getsockname, s, address, length);
}

int getpeername(SOCKET s, sockaddr* address, int* length)
{
    return nameOf(::getpeername, s, address, length);
}

// Returns 1 when the socket is ready, 0 on time-out (last error WSAETIMEDOUT) and SOCKET_ERROR on
// failure or a stop request. A negative time-out waits without limit.
int select(SOCKET s, WSAWaitFor what, long timeoutMilliseconds)
{
    // poll passes over negative descriptors silently; a closed socket must fail at once.
    if (s < 0)
        return failWith(WSAENOTSOCK);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    pollfd entry{s, static_cast<short>(what == WSAWaitFor::read ? POLLIN : POLLOUT), 0};
    for (;;) {
        // A worker asked to stop gives up its wait; slices keep it from missing the request.
        if (ThreadStopRequested())
            return failWith(WSAEINTR);
        // Example: for 120 ms, the waits are 50, 50 and then about 20 marked last. For 0 ms, one
        // immediate poll is marked last.
        int wait = stopCheckSlice;
        bool last = false;
        if (timeoutMilliseconds >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            const int remaining = left.count() > 0 ? static_cast<int>(left.count()) : 0;
            last = remaining <= wait;
            if (last)
                wait = remaining;
        }
        const int ready = ::poll(&entry, 1, wait);
        // A signal does not lengthen the wait: the next slice is measured against the same
        // deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return failed();
        // An empty slice that is not the last goes back to check for a stop request.
        if (ready == 0 && !last)
            continue;
        if (ready == 0) {
            lastError = WSAETIMEDOUT;
            return 0;
        }
        // POLLNVAL: the descriptor is not open.
        if (entry.revents & POLLNVAL)
            return failWith(WSAENOTSOCK);
        // Hang-up and error also count as ready: the next call reports them.
        return 1;
    }
}

int gethostname(char* name, int length)
{
    if (name == nullptr || length < 1)
        return failWith(WSAEFAULT);
    // When the name does not fit, Linux reports ENAMETOOLONG; here that becomes WSAEFAULT, the
    // error for a buffer that is too small.
    if (::gethostname(name, static_cast<size_t>(length)) != 0)
        return failWith(errno == ENAMETOOLONG ? WSAEFAULT : wsaErrorOf(errno));
    // The result is always terminated, even when it was cut short.
    name[length - 1] = '\0';
    return 0;
}

// Looks up IPv4 only and keeps the first address. The name kept is the canonical name when one is
// given, else the name asked for.
int gethostbyname(const char* name, WSAHostEntry& entry)
{
    if (injected("winsock.lookup"))
        return SOCKET_ERROR;
    if (name == nullptr)
        return failWith(WSAEFAULT);
    // An empty name stands for this machine, as the Windows call has it.
    char local[256];
    if (*name == '\0') {
        // If this fails, the last error gethostname set stands.
        if (gethostname(local, sizeof local) != 0)
            return SOCKET_ERROR;
        name = local;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name, nullptr, &hints, &found);
    if (rc != 0)
        return failWith(lookupErrorOf(rc));
    // The AF_INET hint makes each result a sockaddr_in.
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    entry.name = found->ai_canonname != nullptr ? found->ai_canonname : name;
    entry.addressLength = 4;
    std::memcpy(entry.address, &address->sin_addr, 4);
    ::freeaddrinfo(found);
    return 0;
}

int gethostbyaddr(const char* address, int length, int family, WSAHostEntry& entry)
{
    if (injected("winsock.lookup"))
        return SOCKET_ERROR;
    if (address == nullptr || length != 4)
        return failWith(WSAEFAULT);
    if (family != AF_INET)
        return failWith(WSAEAFNOSUPPORT);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    std::memcpy(&peer.sin_addr, address, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail (WSAHOST_NOT_FOUND) instead of giving back
    // its numeric text.
    const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host,
                                 sizeof host, nullptr, 0, NI_NAMEREQD);
    if (rc != 0)
        return failWith(lookupErrorOf(rc));
    entry.name = host;
    entry.addressLength = 4;
    std::memcpy(entry.address, address, 4);
    return 0;
}

namespace
{
// The services file a test named (see WinSockUseServicesFile); empty: the system's database.
std::mutex servicesMutex;
// Shared by all threads; servicesMutex guards it.
std::string servicesFile;

// Looks name/protocol up in the test's services file. False when no file is set; otherwise
// true with rc 0 (port set, network order) or the look-up's failure.
bool lookUpServicesFile(const char* name, const char* protocol, unsigned short& port, int& rc)
{
    std::string path;
    {
        std::lock_guard<std::mutex> guard(servicesMutex);
        // Only the path is read under the lock, so the file is read without holding it.
        path = servicesFile;
    }
    if (path.empty())
        return false;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Text from '#' on is dropped. A line reads as "name port/protocol alias...": "echo 7/tcp
        // ping" with name "ping" and protocol "tcp" gives port 7, since atoi stops at the slash.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string service, portProtocol, alias;
        if (!(words >> service >> portProtocol))
            continue;
        std::size_t slash = portProtocol.find('/');
        // The protocol must match exactly, and a null protocol matches no line.
        if (slash == std::string::npos || protocol == nullptr ||
            portProtocol.substr(slash + 1) != protocol)
            continue;
        bool named = service == name;
        while (!named && words >> alias)
            named = alias == name;
        if (!named)
            continue;
        port = htons(static_cast<unsigned short>(std::atoi(portProtocol.c_str())));
        rc = 0;
        return true;
    }
    // A file that cannot be opened reads as empty and gives WSANO_DATA; rc then holds
    // SOCKET_ERROR.
    rc = failWith(WSANO_DATA);
    return true;
}

} // namespace

// With a file set, only the file is searched. Otherwise the system database is searched through
// getservbyname_r, whose port is already in network order.
int getservbyname(const char* name, const char* protocol, unsigned short& port)
{
    if (name == nullptr)
        return failWith(WSAEFAULT);
    int fromFile = 0;
    if (lookUpServicesFile(name, protocol, port, fromFile))
        return fromFile;
    servent storage{};
    servent* found = nullptr;
    char buffer[4096];
    if (::getservbyname_r(name, protocol, &storage, buffer, sizeof buffer, &found) != 0 ||
        found == nullptr)
        return failWith(WSANO_DATA);
    port = static_cast<unsigned short>(found->s_port);
    return 0;
}

std::string inet_ntoa(in_addr address)
{
    char text[INET_ADDRSTRLEN];
    // The text is copied into the returned string. A failed conversion gives an empty string.
    return ::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? text : "";
}

} // namespace winsock

void WinSockUseServicesFile(const char* path)
{
    std::lock_guard<std::mutex> guard(winsock::servicesMutex);
    // A null path clears the file, so look-ups go back to the system database for every thread.
    winsock::servicesFile = path != nullptr ? path : "";
}
