#include "XnTransform.h"

namespace
{
const char* const CLASS_OID = "1.3.57.0.4.1.3.101";
}

XnTransform::XnTransform() : XnObject(CLASS_OID) {}

XnTransform::XnTransform(const XnTransform& other) : XnObject(other) {}

XnTransform::~XnTransform() = default;

XnTransform& XnTransform::operator=(const XnTransform& other)
{
    XnObject::operator=(other);
    return *this;
}
