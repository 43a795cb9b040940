/*
 * Server objects are built on XnObject with this class's identifier. shutdown either starts a
 * worker or sends a request with two attribute lines. A class-wide switch, set through
 * setIgnoreUnavailableAttributes, makes appendRequestedAttributes empty the attribute store
 * instead of taking the base's path. create is refused, and the access-control name depends only
 * on the object name.
 */
#include "XnServer.h"

#include "CTrace.h"
#include "RequestAttributes.h"

XnServer::XnServer() : XnObject(CLASS_OID)
{
    CTrace trace("XnServer::XnServer()", "TCSE");
}

XnServer::XnServer(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnServer::XnServer(const Str&)", "TCSE");
}

XnServer::XnServer(const Str& host, const Str& port) : XnObject(CLASS_OID, host, port)
{
    CTrace trace("XnServer::XnServer(const Str&, const Str&)", "TCSE");
}

XnServer::XnServer(const XnServer& other) : XnObject(other)
{
    CTrace trace("XnServer::XnServer(const XnServer&)", "TCSE");
}

XnServer::~XnServer()
{
    CTrace trace("XnServer::~XnServer()", "TCSE");
    // An asynchronous shutdown runs on this very object; it ends before the object goes.
    cancelCommand();
}

XnServer& XnServer::operator=(const XnServer& other)
{
    CTrace trace("XnServer::operator=()", "TCSE");
    XnObject::operator=(other);
    return *this;
}

void XnServer::getAclName(const Str&, Str& name) const
{
    CTrace trace("XnServer::getAclName()", "TCSE");
    // Example: object name "main" gives "/.:/subsys/xn/servers/srvr_objs/main".
    name = "/.:/subsys/xn/servers/srvr_objs/";
    name += objectName;
}

int XnServer::create(Str&)
{
    return unsupported("XnServer::create()", "TCSE");
}

int XnServer::shutdown(Str& message, unsigned char async)
{
    CTrace trace("XnServer::shutdown()", "TCSE");
    // The asynchronous path returns the worker start's result at once and builds no lines here;
    // message is not touched.
    if (async)
        return startWorker(shutdownSTARTFUNC, static_cast<XnObject*>(this), 1);
    Str lines;
    int rc = appendAttributeLine(OPERATION_MESSAGE, 1, lines, message);
    // Lines are appended only while each step succeeds; the first failure is returned and nothing
    // is sent.
    if (rc == 0)
        rc = appendAttributeLine(PAUSE_OPTION, 0, lines, message);
    if (rc != 0)
        return rc;
    Str out; // the reply's attributes are not kept
    return sendRequest(XN_SHUTDOWN, lines, out, message);
}

int XnServer::appendRequestedAttributes(const AttributeString& requested)
{
    CTrace trace("XnServer::appendRequestedAttributes()", "TCSE");
    if (!ignoreUnavailableAttributes)
        return XnObject::appendRequestedAttributes(requested);
    clearAttributes();
    return 0;
}

void XnServer::setIgnoreUnavailableAttributes(int on)
{
    ignoreUnavailableAttributes = on;
}
