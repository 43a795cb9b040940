/*
 * Gives the medium class its record-class row: each constructor, the copy included, points
 * recordClass at one file-local entry, so refused operations trace as "XnMedium" in group "TCID".
 */
#include "XnMedium.h"

#include "CTrace.h"

namespace
{

const XnObject::RecordClass recordOf{"XnMedium", "TCID", false};

} // namespace

XnMedium::XnMedium() : XnObject(CLASS_OID)
{
    CTrace trace("XnMedium::XnMedium()", "TCID");
    recordClass = &recordOf;
}

XnMedium::XnMedium(const XnMedium& other) : XnObject(other)
{
    CTrace trace("XnMedium::XnMedium(const XnMedium&)", "TCID");
    // The base copy constructor leaves recordClass null, because XnObject assignment does not copy
    // it, so it is set again here.
    recordClass = &recordOf;
}

XnMedium::~XnMedium()
{
    CTrace trace("XnMedium::~XnMedium()", "TCID");
}

XnMedium& XnMedium::operator=(const XnMedium& other)
{
    CTrace trace("XnMedium::operator=()", "TCID");
    XnObject::operator=(other);
    return *this;
}
