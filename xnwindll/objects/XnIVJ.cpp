#include "XnIVJ.h"

#include "CTrace.h"

XnIVJ::XnIVJ() : XnObject(CLASS_OID)
{
    CTrace trace("XnIVJ::XnIVJ()", "TCIJ");
}

XnIVJ::XnIVJ(const XnIVJ& other) : XnObject(other)
{
    CTrace trace("XnIVJ::XnIVJ(const XnIVJ&)", "TCIJ");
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

int XnIVJ::disable(Str&)
{
    return unsupported("XnIVJ::disable()", "TCIJ");
}

int XnIVJ::enable(Str&)
{
    return unsupported("XnIVJ::enable()", "TCIJ");
}

int XnIVJ::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnIVJ::pause()", "TCIJ");
}

int XnIVJ::removeAllJobs(Str&)
{
    return unsupported("XnIVJ::removeAllJobs()", "TCIJ");
}

int XnIVJ::resume(Str&)
{
    return unsupported("XnIVJ::resume()", "TCIJ");
}
