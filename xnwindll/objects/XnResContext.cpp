#include "XnResContext.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.19";
}

XnResContext::XnResContext() : XnObject(CLASS_OID) {}

XnResContext::XnResContext(const XnResContext& other) : XnObject(other) {}

XnResContext::~XnResContext() = default;

XnResContext& XnResContext::operator=(const XnResContext& other)
{
    XnObject::operator=(other);
    return *this;
}
