#include "XnTransform.h"

#include "CTrace.h"

XnTransform::XnTransform() : XnObject(CLASS_OID)
{
    CTrace trace("XnTransform::XnTransform()", "TCID");
}

XnTransform::XnTransform(const XnTransform& other) : XnObject(other)
{
    CTrace trace("XnTransform::XnTransform(const XnTransform&)", "TCID");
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

int XnTransform::disable(Str&)
{
    return unsupported("XnTransform::disable()", "TCID");
}

int XnTransform::enable(Str&)
{
    return unsupported("XnTransform::enable()", "TCID");
}

int XnTransform::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnTransform::pause()", "TCID");
}

int XnTransform::removeAllJobs(Str&)
{
    return unsupported("XnTransform::removeAllJobs()", "TCID");
}

int XnTransform::resume(Str&)
{
    return unsupported("XnTransform::resume()", "TCID");
}
