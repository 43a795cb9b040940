#include "XnAuxSheet.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.10";
}

XnAuxSheet::XnAuxSheet() : XnObject(CLASS_OID) {}

XnAuxSheet::XnAuxSheet(const XnAuxSheet& other) : XnObject(other) {}

XnAuxSheet::~XnAuxSheet() = default;

XnAuxSheet& XnAuxSheet::operator=(const XnAuxSheet& other)
{
    XnObject::operator=(other);
    return *this;
}
