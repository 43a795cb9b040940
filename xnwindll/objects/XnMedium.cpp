#include "XnMedium.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.4";
}

XnMedium::XnMedium() : XnObject(CLASS_OID) {}

XnMedium::XnMedium(const XnMedium& other) : XnObject(other) {}

XnMedium::~XnMedium() = default;

XnMedium& XnMedium::operator=(const XnMedium& other)
{
    XnObject::operator=(other);
    return *this;
}
