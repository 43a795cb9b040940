/*
 * Builds and copies the XnIVJ proxy: both constructors make an XnObject of CLASS_OID and point
 * recordClass at the one static record below.
 */
#include "XnIVJ.h"

#include "CTrace.h"

namespace
{

// Every XnIVJ shares this one record.
const XnObject::RecordClass recordOf{"XnIVJ", "TCIJ", false};

} // namespace

XnIVJ::XnIVJ() : XnObject(CLASS_OID)
{
    CTrace trace("XnIVJ::XnIVJ()", "TCIJ");
    recordClass = &recordOf;
}

XnIVJ::XnIVJ(const XnIVJ& other) : XnObject(other)
{
    CTrace trace("XnIVJ::XnIVJ(const XnIVJ&)", "TCIJ");
    recordClass = &recordOf;
}

XnIVJ::~XnIVJ()
{
    CTrace trace("XnIVJ::~XnIVJ()", "TCIJ");
}

XnIVJ& XnIVJ::operator=(const XnIVJ& other)
{
    CTrace trace("XnIVJ::operator=()", "TCIJ");
    XnObject::operator=(other);
    return *this;
}
