#include "XnIVD.h"

#include "CTrace.h"

XnIVD::XnIVD() : XnObject(CLASS_OID)
{
    CTrace trace("XnIVD::XnIVD()", "TCID");
}

XnIVD::XnIVD(const XnIVD& other) : XnObject(other)
{
    CTrace trace("XnIVD::XnIVD(const XnIVD&)", "TCID");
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

int XnIVD::disable(Str&)
{
    return unsupported("XnIVD::disable()", "TCID");
}

int XnIVD::enable(Str&)
{
    return unsupported("XnIVD::enable()", "TCID");
}

int XnIVD::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnIVD::pause()", "TCID");
}

int XnIVD::removeAllJobs(Str&)
{
    return unsupported("XnIVD::removeAllJobs()", "TCID");
}

int XnIVD::resume(Str&)
{
    return unsupported("XnIVD::resume()", "TCID");
}
