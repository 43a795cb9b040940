#include "XnIVJ.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.17";
}

XnIVJ::XnIVJ() : XnObject(CLASS_OID) {}

XnIVJ::XnIVJ(const XnIVJ& other) : XnObject(other) {}

XnIVJ::~XnIVJ() = default;

XnIVJ& XnIVJ::operator=(const XnIVJ& other)
{
    XnObject::operator=(other);
    return *this;
}
