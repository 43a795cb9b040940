#include "XnIVD.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.18";
}

XnIVD::XnIVD() : XnObject(CLASS_OID) {}

XnIVD::XnIVD(const XnIVD& other) : XnObject(other) {}

XnIVD::~XnIVD() = default;

XnIVD& XnIVD::operator=(const XnIVD& other)
{
    XnObject::operator=(other);
    return *this;
}
