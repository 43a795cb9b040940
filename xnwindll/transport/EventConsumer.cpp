/*
 * Connects to the event daemon and turns what it sends into XnEvent objects. The constructor
 * resolves host and port, opens the long-lived eventSocket whose descriptor goes to the caller,
 * and creates the EventProtocol last. On any failure it sets rc and message and leaves protocol
 * null, and the public methods then return -1. registerServer uses eventSocket while assignedPort
 * is 0; otherwise it uses a separate short connection, as unregisterServer always does.
 * receiveEvent reads one frame and fillEvent splits it.
 */
#include "EventConsumer.h"

#include "AttributeString.h"
#include "CTrace.h"
#include "EventProtocol.h"
#include "Locale.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "ServerAddress.h"
#include "SimpleList.h"
#include "Socket.h"
#include "TCPSocket.h"
#include "ThinBinding.h"
#include "XnClient.h"
#include "XnEvent.h"
#include "XnResult.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// An entry holding this identifier ends the inserts; the entries after it are attributes.

int fail(int rc, Str& message)
{
    // Fills message with the text for rc and hands rc back, so a failing step sets both in one
    // statement.
    getClientMessageText(static_cast<unsigned long>(rc), message);
    return rc;
}

} // namespace

EventConsumer::EventConsumer(int& rc, int& descriptor, Str& message, ThinBinding* binding)
    : assignedPort(0), eventSocket(nullptr), protocol(nullptr), addressBytes(nullptr),
      addressLength(0), port(-1)
{
    CTrace trace("EventConsumer::EventConsumer(int&, int&, Str&, ThinBinding*)", "TCEC");
    trace.entry();
    Str host, portText;
    // The binding's host is used when ofBinding finds one; only otherwise is the local host name
    // asked for, and a failure there ends construction.
    if (!ServerAddress::ofBinding(binding, host, portText) && Socket::getHostName(host) != 0) {
        trace.writeError("Socket::getHostName() failed in EventConsumer::EventConsumer()");
        rc = fail(XN_NO_LOCAL_HOST_NAME, message);
        return;
    }
    if (Socket::getHostAddress(host, address, addressBytes, addressLength) != 0) {
        trace.writeError("Socket::getHostAddress() failed in EventConsumer::EventConsumer(), "
                   "host=",
                   host.ptr());
        rc = fail(XN_NO_HOST_ADDRESS, message);
        return;
    }
    if (portText.isEmpty())
        portText = ServerAddress::environmentPort();
    // With no port from the binding or the environment, the port comes from the system locale,
    // with en_US when none is known.
    if (portText.isEmpty()) {
        const char* locale = SystemLocaleText();
        XnClient::GetLocalePort(Str(locale ? locale : "en_US"), portText);
    }
    int requestPort = -1;
    if (!portText.isEmpty() && !portText.intVal(requestPort))
        requestPort = -1;
    // The daemon listens one port above the request port, so request port 5000 gives 5001. A port
    // text that is not a number, or is below 1, falls back to the xneventd service.
    if (requestPort >= 1) {
        port = requestPort + 1;
    } else {
        short servicePort = 0;
        if (Socket::getTcpPort(Str("xneventd"), servicePort) != 0) {
            trace.writeError("service xneventd not found in EventConsumer::EventConsumer()");
            rc = fail(XN_NO_EVENT_SERVICE, message);
            return;
        }
        // Going through unsigned short, a service port above 32767, which is negative in the
        // short, comes out right: -32768 becomes 32768.
        port = static_cast<unsigned short>(servicePort);
    }
    rc = initSocket(eventSocket, message);
    if (rc != 0) {
        trace.writeError("initSocket failed in EventConsumer::EventConsumer(), rc=", rc);
        return;
    }
    int protocolRc = 0;
    protocol = new (std::nothrow) EventProtocol(protocolRc);
    if (protocol == nullptr) {
        rc = fail(XN_OUT_OF_MEMORY, message);
        return;
    }
    // The descriptor is handed out only once both the socket and the protocol exist.
    descriptor = eventSocket->getDescriptor();
    rc = 0;
}

EventConsumer::~EventConsumer()
{
    CTrace trace("EventConsumer::~EventConsumer()", "TCEC");
    if (eventSocket != nullptr) {
        eventSocket->close();
        delete eventSocket;
    }
    delete protocol;
}

int EventConsumer::initSocket(TCPSocket*& out, Str& message)
{
    CTrace trace("int EventConsumer::initSocket(TCPSocket*&, Str&)", "TCEC");
    trace.entry();
    int rc = -1;
    out = new (std::nothrow) TCPSocket(rc, port, addressBytes, static_cast<int>(addressLength));
    if (out == nullptr)
        return fail(XN_OUT_OF_MEMORY, message);
    // Both texts name the daemon's port.
    Str insert;
    insert.append(port);
    if (rc < 0) {
        trace.writeError("TCPSocket not created in EventConsumer::initSocket(), rc=", rc);
        getClientMessageText(XN_SOCKET_NOT_CREATED, insert, message);
        rc = XN_SOCKET_NOT_CREATED;
    } else if ((rc = out->connectWithin(Socket::getSelectTimeout())) != 0) {
        trace.writeError("inp_socket->connect() in EventConsumer::initSocket() failed, rc=", rc);
        getClientMessageText(XN_CANNOT_CONNECT, insert, message);
        rc = XN_CANNOT_CONNECT;
    }
    // A socket that failed is closed and freed here and out is left null, so callers never own a
    // broken socket and the destructor skips it.
    if (rc != 0) {
        out->close();
        delete out;
        out = nullptr;
    }
    return rc;
}

int EventConsumer::registerOn(TCPSocket* socket, const Str& serverName, int flag)
{
    return protocol->registerServer(socket, serverName, flag, assignedPort);
}

int EventConsumer::unregisterOn(TCPSocket* socket, const Str& serverName, int)
{
    return protocol->unregisterServer(socket, serverName, assignedPort);
}

// Opens a separate connection, runs step on it, then closes and frees it whatever step returns;
// when the connection fails, what is traced with the message and step never runs.
int EventConsumer::onFreshSocket(const char* what,
                                 int (EventConsumer::*step)(TCPSocket*, const Str&, int),
                                 const Str& serverName, int flag)
{
    CTrace trace("int EventConsumer::onFreshSocket(...)", "TCEC");
    TCPSocket* socket = nullptr;
    Str message;
    int rc = initSocket(socket, message);
    if (rc != 0) {
        trace.writeError(what, message.ptr());
        return rc;
    }
    rc = (this->*step)(socket, serverName, flag);
    socket->close();
    delete socket;
    return rc;
}

int EventConsumer::registerServer(const Str& serverName, int flag)
{
    CTrace trace("int EventConsumer::registerServer(const Str&, int)", "TCEC");
    trace.entry();
    if (protocol == nullptr)
        return -1;
    if (assignedPort == 0)
        return registerOn(eventSocket, serverName, flag);
    return onFreshSocket("initSocket failed in EventConsumer::registerServer(): ",
                         &EventConsumer::registerOn, serverName, flag);
}

int EventConsumer::unregisterServer(const Str& serverName)
{
    CTrace trace("int EventConsumer::unregisterServer(const Str&)", "TCEC");
    trace.entry();
    if (protocol == nullptr)
        return -1;
    return onFreshSocket("initSocket failed in EventConsumer::unregisterServer(): ",
                         &EventConsumer::unregisterOn, serverName, 0);
}

int EventConsumer::receiveEvent(XnEvent& event)
{
    CTrace trace("int EventConsumer::receiveEvent(XnEvent&)", "TCEC");
    trace.entry();
    event.clear();
    if (protocol == nullptr)
        return -1;
    SimpleList<Str> texts;
    int rc = protocol->receiveEvent(eventSocket, texts);
    if (rc != 0) {
        trace.writeError("protocol->receiveEvent() in EventConsumer::receiveEvent() failed, rc=",
                         rc);
        return rc;
    }
    return fillEvent(texts, event);
}

int EventConsumer::fillEvent(SimpleList<Str>& texts, XnEvent& event)
{
    CTrace trace("int EventConsumer::fillEvent(SimpleList<Str>&, XnEvent&)", "TCEV");
    event.clear();
    // An event names itself and carries a message; a frame with less is no event.
    if (texts.count() < 2) {
        trace.writeError("event frame without identifier and message, entries=",
                   static_cast<long>(texts.count()));
        return -1;
    }
    texts.reset();
    event.setEventOid(*texts.getNext());
    event.setMessageText(*texts.getNext());
    const Str* text = nullptr;
    // The first entry containing INSERTS_END ends the inserts and is itself neither insert nor
    // attribute: [id, message, a, b, marker, x] gives inserts a and b and attribute x.
    while ((text = texts.getNext()) != nullptr && std::strstr(text->ptr(), INSERTS_END) == nullptr)
        if (event.setEventInsert(*text) != 0)
            return -1;
    // The null check keeps a list that ended without a marker from being read again.
    while (text != nullptr && (text = texts.getNext()) != nullptr) {
        AttributeString attribute;
        // An attribute that does not parse is only traced and still goes to setAttribute; only a
        // failure of setAttribute abandons the event.
        if (attribute.fromString(*text) != 0)
            trace.writeError("event attribute not understood: ", text->ptr());
        if (event.setAttribute(attribute) != 0)
            return -1;
    }
    // Reached only when every insert and attribute was accepted; the earlier returns leave the
    // event unmarked.
    event.setValid(1);
    return 0;
}
