/*
 * Transform objects with this class's identifier; both constructors point them at this file's
 * record class description, and assignment is the base's.
 */
#include "XnTransform.h"

#include "CTrace.h"

namespace
{

const XnObject::RecordClass recordOf{"XnTransform", "TCID", false};

} // namespace

XnTransform::XnTransform() : XnObject(CLASS_OID)
{
    CTrace trace("XnTransform::XnTransform()", "TCID");
    recordClass = &recordOf;
}

XnTransform::XnTransform(const XnTransform& other) : XnObject(other)
{
    CTrace trace("XnTransform::XnTransform(const XnTransform&)", "TCID");
    // Set after the base copy so every copy refers to this file's record.
    recordClass = &recordOf;
}

XnTransform::~XnTransform()
{
    CTrace trace("XnTransform::~XnTransform()", "TCID");
}

XnTransform& XnTransform::operator=(const XnTransform& other)
{
    CTrace trace("XnTransform::operator=()", "TCID");
    XnObject::operator=(other);
    return *this;
}
