#pragma once

#include "HostAddress.h"
#include "Str.h"

class EventProtocol;
template <class T> class SimpleList;
class TCPSocket;
class ThinBinding;
class XnEvent;

// The client's side of the event channel: a persistent connection to the server's event
// daemon (the server's port plus one, or the service "xneventd"), over which it registers
// server names and receives their events. Once the daemon has assigned a port, further
// registrations and every unregistration go over connections of their own.
class EventConsumer
{
public:
    // Finds the daemon and connects. rc 0, or a result number with its client message text in
    // message; descriptor receives the event socket's descriptor on success.
    EventConsumer(int& rc, int& descriptor, Str& message, ThinBinding* binding);
    ~EventConsumer();
    EventConsumer(const EventConsumer&) = delete;
    EventConsumer& operator=(const EventConsumer&) = delete;

    // A new connection to the daemon into out (null on failure): 0, 314, 70 or 452 (also when
    // the connect is not answered within the sockets' select time-out).
    int initSocket(TCPSocket*& out, Str& message);
    // 0, 1 when the daemon refused, -1 when the request cannot be sent, or initSocket's result.
    int registerServer(const Str& serverName, int flag);
    int unregisterServer(const Str& serverName);
    // Blocks until one event arrived and fills event. 0, or -1 when the frame cannot be read
    // (also when the daemon falls silent inside it) or does not hold an event.
    int receiveEvent(XnEvent& event);
    // The event of one frame's texts: identifier, message, inserts up to the entry that holds
    // the end-of-inserts identifier, then attributes. 0, or -1 with fewer than two texts.
    static int fillEvent(SimpleList<Str>& texts, XnEvent& event);

private:
    // A registration or unregistration over a connection of its own.
    int onFreshSocket(const char* what, int (EventConsumer::*step)(TCPSocket*, const Str&, int),
                      const Str& serverName, int flag);
    int registerOn(TCPSocket* socket, const Str& serverName, int flag);
    int unregisterOn(TCPSocket* socket, const Str& serverName, int flag);

    unsigned short assignedPort;
    TCPSocket* eventSocket;
    EventProtocol* protocol;
    HostAddress address;
    char* addressBytes;
    long addressLength;
    int port;
};
