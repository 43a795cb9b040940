/*
 * Builds and copies the XnIVD proxy: both constructors make an XnObject of CLASS_OID and point
 * recordClass at the one static record below.
 */
#include "XnIVD.h"

#include "CTrace.h"

namespace
{

// Every XnIVD shares this one record.
const XnObject::RecordClass recordOf{"XnIVD", "TCID", false};

} // namespace

XnIVD::XnIVD() : XnObject(CLASS_OID)
{
    CTrace trace("XnIVD::XnIVD()", "TCID");
    recordClass = &recordOf;
}

XnIVD::XnIVD(const XnIVD& other) : XnObject(other)
{
    CTrace trace("XnIVD::XnIVD(const XnIVD&)", "TCID");
    recordClass = &recordOf;
}

XnIVD::~XnIVD()
{
    CTrace trace("XnIVD::~XnIVD()", "TCID");
}

XnIVD& XnIVD::operator=(const XnIVD& other)
{
    CTrace trace("XnIVD::operator=()", "TCID");
    XnObject::operator=(other);
    return *this;
}
