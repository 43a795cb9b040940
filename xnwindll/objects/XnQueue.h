// A queue on the server.
#pragma once

#include "XnObject.h"

class XnQueue : public XnObject
{
public:
    XnQueue();
    XnQueue(const XnQueue& other);
    ~XnQueue() override;
    XnQueue& operator=(const XnQueue& other);
};
