#pragma once

#include "WinTypes.h"

class HostAddress;
class Str;

// One socket descriptor with the calls every connection of the library makes. Copies share the
// descriptor; the socket is closed only by `close`, never by the destructor.
class Socket
{
public:
    Socket();
    Socket(const Socket& other);
    Socket& operator=(const Socket& other);
    virtual ~Socket();

    virtual int bind() { return -1; }
    virtual int connect() { return -1; }

    int listen(int backlog);
    // One send; the caller deals with partial counts.
    int send(const char* buffer, int length);
    // One send of up to length bytes of an open file from offset (moved on by what went), the
    // kernel copying them; 0 at the end of the file, SOCKET_ERROR as send fails.
    int sendFile(int file, long long& offset, int length);
    // Waits until writable (see setSelectTimeout), then one send; -1 when the wait ends without it.
    int selectAndSend(const char* buffer, int length);
    // From now on each send of this socket waits for room at most the select time-out by
    // itself, so that a stream of sends needs no wait asked for before each (`send` then
    // answers the bytes that went, or -1 when none went within the time-out).
    int limitSendWait();
    // One receive; 0 when the peer closed.
    int receive(char* buffer, int length);
    // Waits until readable, then one receive; -1 when the wait ends without it.
    int selectAndReceive(char* buffer, int length);
    int peek(char* buffer, int length);
    // Takes what has arrived, up to length bytes, without waiting when something is there;
    // otherwise waits up to `milliseconds` for it. 0 when the peer closed; -1 on a failure or
    // when the wait ends (WSAETIMEDOUT). With `peekOnly` the bytes stay to be received.
    int receiveWithin(char* buffer, int length, long milliseconds, bool peekOnly = false);
    // Shuts the connection down and closes the descriptor; closing a closed socket gives 0.
    int close();

    int getDescriptor() const { return descriptor; }

    // The waits of selectAndSend and selectAndReceive: 100 seconds; tests make it shorter.
    static void setSelectTimeout(long milliseconds);
    static long getSelectTimeout();

    static int getHostName(Str& name);
    static int getHostAddr(Str& address);
    // The first address of the name as a 32-bit value in network order.
    static int getIpAddress(Str& name, long& address);
    // The TCP port of a service in host order; -1 when the service is not registered.
    static int getTcpPort(const Str& service, short& port);
    // Dotted text directly (1 for 255.255.255.255), a name through the host-name cache (-1).
    static int getHostAddress(Str& name, HostAddress& address, char*& bytes, long& length);
    // The same for callers that hold Windows' 32-bit long.
    static int getHostAddress(Str& name, HostAddress& address, char*& bytes, LONG& length);
    static int getIpAddress(Str& name, LONG& address);
    static int isIPAddress(const Str& text);
    static ULONG getInetAddr(const Str& text);

protected:
    int descriptor;
};
