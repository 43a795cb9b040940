/*
 * Keeps message inserts and attributes in two SimpleStorage lists, reads them back by position,
 * and resets the whole event with clear.
 */
#include "XnEvent.h"

#include "CTrace.h"

XnEvent::XnEvent() : valid(0), inserts(10, 10), attributes(10, 10) {}

int XnEvent::setEventInsert(const Str& insert)
{
    CTrace trace("int XnEvent::setEventInsert(const Str&)", "TCEV");
    // Any nonzero result of add becomes -1, so callers see only 0 or -1.
    return inserts.add(insert) == 0 ? 0 : -1;
}

int XnEvent::getEventInsert(int n, Str& out) const
{
    return inserts.getNthElem(n, out);
}

int XnEvent::setAttribute(const AttributeString& attribute)
{
    CTrace trace("int XnEvent::setAttribute(const AttributeString&)", "TCEV");
    return attributes.add(attribute) == 0 ? 0 : -1;
}

int XnEvent::getAttribute(int n, AttributeString& out) const
{
    return attributes.getNthElem(n, out);
}

void XnEvent::clear()
{
    // A cleared event is marked invalid too, so it cannot pass as filled.
    valid = 0;
    eventOid = "";
    messageText = "";
    inserts.clean();
    attributes.clean();
}
