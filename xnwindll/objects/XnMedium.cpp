#include "XnMedium.h"

#include "CTrace.h"

XnMedium::XnMedium() : XnObject(CLASS_OID)
{
    CTrace trace("XnMedium::XnMedium()", "TCID");
}

XnMedium::XnMedium(const XnMedium& other) : XnObject(other)
{
    CTrace trace("XnMedium::XnMedium(const XnMedium&)", "TCID");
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

int XnMedium::disable(Str&)
{
    return unsupported("XnMedium::disable()", "TCID");
}

int XnMedium::enable(Str&)
{
    return unsupported("XnMedium::enable()", "TCID");
}

int XnMedium::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnMedium::pause()", "TCID");
}

int XnMedium::removeAllJobs(Str&)
{
    return unsupported("XnMedium::removeAllJobs()", "TCID");
}

int XnMedium::resume(Str&)
{
    return unsupported("XnMedium::resume()", "TCID");
}
