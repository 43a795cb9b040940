// A queue on the server.
#pragma once

#include "XnObject.h"

class XnQueue : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.2.840.113554.1.1.3.51";

    XnQueue();
    // The text goes to the locale field.
    explicit XnQueue(const Str& locale);
    XnQueue(const XnQueue& other);
    ~XnQueue() override;
    XnQueue& operator=(const XnQueue& other);

    // The directory name of the queue's access-control list on that server.
    void getAclName(const Str& server, Str& name) const override;
};
