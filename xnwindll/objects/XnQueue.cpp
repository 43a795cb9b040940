/*
 * Builds queue objects with this class's identifier and hands the rest to XnObject. It names a
 * queue's access-control list from the server and the queue's object name.
 */
#include "XnQueue.h"

#include "CTrace.h"

XnQueue::XnQueue() : XnObject(CLASS_OID)
{
    CTrace trace("XnQueue::XnQueue()", "TCQU");
}

XnQueue::XnQueue(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnQueue::XnQueue(const Str&)", "TCQU");
}

XnQueue::XnQueue(const XnQueue& other) : XnObject(other)
{
    CTrace trace("XnQueue::XnQueue(const XnQueue&)", "TCQU");
}

XnQueue::~XnQueue()
{
    CTrace trace("XnQueue::~XnQueue()", "TCQU");
}

XnQueue& XnQueue::operator=(const XnQueue& other)
{
    CTrace trace("XnQueue::operator=()", "TCQU");
    XnObject::operator=(other);
    return *this;
}

void XnQueue::getAclName(const Str& server, Str& name) const
{
    CTrace trace("XnQueue::getAclName()", "TCQU");
    // Example: server "s1" and object name "q1" give
    // "/.:/subsys/xn/servers/srvr_objs/s1/queue/q1".
    name = "/.:/subsys/xn/servers/srvr_objs/";
    name += server;
    name += "/queue/";
    name += objectName;
}
