#include "XnPrinter.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.2";
}

XnPrinter::XnPrinter() : XnObject(CLASS_OID) {}

XnPrinter::XnPrinter(const XnPrinter& other) : XnObject(other) {}

XnPrinter::~XnPrinter() = default;

XnPrinter& XnPrinter::operator=(const XnPrinter& other)
{
    XnObject::operator=(other);
    return *this;
}
