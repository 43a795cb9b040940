// A queue on the server.
#pragma once

#include "XnObject.h"

class XnQueue : public XnObject
{
public:
    static const char* const CLASS_OID;

    XnQueue();
    // The text goes to the locale field.
    explicit XnQueue(const Str& locale);
    XnQueue(const XnQueue& other);
    ~XnQueue() override;
    XnQueue& operator=(const XnQueue& other);

    // The directory name of the queue's access-control list on that server.
    void getAclName(const Str& server, Str& name) const override;
};
