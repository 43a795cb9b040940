#include "XnQueue.h"

namespace
{
const char* const CLASS_OID = "1.2.840.113554.1.1.3.51";
}

XnQueue::XnQueue() : XnObject(CLASS_OID) {}

XnQueue::XnQueue(const XnQueue& other) : XnObject(other) {}

XnQueue::~XnQueue() = default;

XnQueue& XnQueue::operator=(const XnQueue& other)
{
    XnObject::operator=(other);
    return *this;
}
