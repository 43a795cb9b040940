#pragma once

#include "AttributeString.h"
#include "SimpleStorage.h"
#include "Str.h"

// One event received from the server's event daemon: the event's object identifier (dotted
// text), its message text, the message inserts and the event's attributes, both numbered from
// 1. Valid only once completely filled.
class XnEvent
{
public:
    XnEvent();
    XnEvent(const XnEvent& other) = default;
    XnEvent& operator=(const XnEvent& other) = default;
    ~XnEvent() = default;

    void setValid(int v) { valid = v; }
    int isValid() const { return valid; }
    void setEventOid(const Str& oid) { eventOid = oid; }
    const Str& getEventOid() const { return eventOid; }
    void setMessageText(const Str& text) { messageText = text; }
    const Str& getMessageText() const { return messageText; }

    // Appends; 0, or -1 when it cannot be stored.
    int setEventInsert(const Str& insert);
    // Insert n (from 1) into out; -1 when there is none.
    int getEventInsert(int n, Str& out) const;
    int getNumInserts() const { return inserts.getNumElems(); }

    int setAttribute(const AttributeString& attribute);
    int getAttribute(int n, AttributeString& out) const;
    int getNumAttributes() const { return attributes.getNumElems(); }

    // Back to an empty, invalid event.
    void clear();

private:
    int valid;
    Str eventOid;
    Str messageText;
    SimpleStorage<Str> inserts;
    SimpleStorage<AttributeString> attributes;
};
