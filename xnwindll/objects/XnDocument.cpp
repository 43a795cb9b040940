#include "XnDocument.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.15";
}

XnDocument::XnDocument() : XnObject(CLASS_OID) {}

XnDocument::XnDocument(const XnDocument& other) : XnObject(other) {}

XnDocument::~XnDocument() = default;

XnDocument& XnDocument::operator=(const XnDocument& other)
{
    XnObject::operator=(other);
    return *this;
}
