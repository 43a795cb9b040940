// Windows Sockets over BSD sockets.
//
// Start-up and clean-up are counted per process; every call below reports failure the Windows
// way (INVALID_SOCKET or SOCKET_ERROR) and leaves the cause, as a WSAE number, for
// WSAGetLastError on the calling thread. Sends never raise SIGPIPE, waits use poll so any
// descriptor number works, and host look-ups fill the caller's record instead of a shared
// static one, so any thread may call them.
//
// The socket types, address structures and constants (sockaddr_in, AF_INET, SOL_SOCKET,
// SO_LINGER, TCP_NODELAY, MSG_PEEK, INADDR_ANY, htons, inet_addr ...) are the BSD ones, which
// Windows shares.
// The C library already owns the plain names send, recv, connect ... in the global namespace,
// so the calls with Windows behaviour live in namespace `winsock` under the same names.
#pragma once

#include "WinTypes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((BYTE)(low)) | (((WORD)(BYTE)(high)) << 8)))
#endif
#ifndef LOBYTE
#define LOBYTE(w) ((BYTE)((w)&0xff))
#endif
#ifndef HIBYTE
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xff))
#endif

// The Windows Sockets error numbers.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

struct WSADATA {
    WORD wVersion;     // the version the caller will use
    WORD wHighVersion; // the highest version this layer offers
};
using LPWSADATA = WSADATA*;

// Starts Windows Sockets for one more user. Versions from 1.1 to 2.2 are offered; the answer
// is the version asked for (so 1.1 when 1.1 is asked). Returns 0 or the error number itself.
int WSAStartup(WORD versionRequested, LPWSADATA data);
// Ends one user's start; SOCKET_ERROR with WSANOTINITIALISED when nothing was started.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
int closesocket(SOCKET s);

// One host look-up: the official name and the first IPv4 address of the entry.
struct WSAHostEntry {
    std::string name;
    int addressLength = 0;
    unsigned char address[4] = {0, 0, 0, 0};
};

// What `winsock::select` waits for.
enum class WSAWaitFor { read, write };

namespace winsock
{

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* length);
int connect(SOCKET s, const sockaddr* address, int length);
// A connect that gives up after the time-out (WSAETIMEDOUT), as a daemon whose backlog is full
// would otherwise hold it for minutes; a negative time-out waits as long as the system does.
int connect(SOCKET s, const sockaddr* address, int length, long timeoutMilliseconds);
// One send; never raises SIGPIPE on a closed peer (fails with WSAECONNRESET instead).
int send(SOCKET s, const char* buffer, int length, int flags);
// Up to count bytes of an open file from offset (moved on by what went) as one send, the kernel
// copying them from the file: the TransmitFile of this layer. Like send it never raises
// SIGPIPE and fails with WSAETIMEDOUT after SO_SNDTIMEO; 0 at the end of the file.
int transmitFile(SOCKET s, int file, long long& offset, int count);
int recv(SOCKET s, char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
// SO_SNDTIMEO and SO_RCVTIMEO take a DWORD of milliseconds, as on Windows (0: no limit); a
// blocking call that outlasts it fails with WSAETIMEDOUT, or answers the bytes it moved by then.
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);
int getsockname(SOCKET s, sockaddr* address, int* length);
int getpeername(SOCKET s, sockaddr* address, int* length);

// Waits until one socket is ready. 1 ready, 0 time-out (WSAETIMEDOUT), SOCKET_ERROR on failure.
// A negative time-out waits without limit. A closed or failed connection counts as readable.
// On a worker whose owner asked it to stop (RequestThreadStop) it fails with WSAEINTR.
int select(SOCKET s, WSAWaitFor what, long timeoutMilliseconds);

int gethostname(char* name, int length);
// Host look-ups by name (IPv4, with the canonical name) and by address (the name the address
// maps back to). 0 or SOCKET_ERROR with WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY.
int gethostbyname(const char* name, WSAHostEntry& entry);
int gethostbyaddr(const char* address, int length, int family, WSAHostEntry& entry);
// The port of a service in the system's services database, in network order.
int getservbyname(const char* name, const char* protocol, unsigned short& port);
// Dotted text of an IPv4 address given in network order.
std::string inet_ntoa(in_addr address);

} // namespace winsock

// Test seam: service look-ups read this file (the services(5) form: name, port/protocol,
// aliases, "#" comments) instead of the system's database, which a test cannot extend. Null
// or empty text goes back to the system's database.
void WinSockUseServicesFile(const char* path);
