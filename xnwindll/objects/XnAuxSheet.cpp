#include "XnAuxSheet.h"

#include "CTrace.h"

XnAuxSheet::XnAuxSheet() : XnObject(CLASS_OID)
{
    CTrace trace("XnAuxSheet::XnAuxSheet()", "TCAS");
}

XnAuxSheet::XnAuxSheet(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnAuxSheet::XnAuxSheet(const Str&)", "TCAS");
}

XnAuxSheet::XnAuxSheet(const XnAuxSheet& other) : XnObject(other)
{
    CTrace trace("XnAuxSheet::XnAuxSheet(const XnAuxSheet&)", "TCAS");
}

XnAuxSheet::~XnAuxSheet()
{
    CTrace trace("XnAuxSheet::~XnAuxSheet()", "TCAS");
}

XnAuxSheet& XnAuxSheet::operator=(const XnAuxSheet& other)
{
    CTrace trace("XnAuxSheet::operator=()", "TCAS");
    XnObject::operator=(other);
    return *this;
}

int XnAuxSheet::create(Str&)
{
    return unsupported("XnAuxSheet::create()", "TCAS");
}

int XnAuxSheet::disable(Str&)
{
    return unsupported("XnAuxSheet::disable()", "TCAS");
}

int XnAuxSheet::enable(Str&)
{
    return unsupported("XnAuxSheet::enable()", "TCAS");
}

int XnAuxSheet::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnAuxSheet::pause()", "TCAS");
}

int XnAuxSheet::removeAllJobs(Str&)
{
    return unsupported("XnAuxSheet::removeAllJobs()", "TCAS");
}

int XnAuxSheet::resume(Str&)
{
    return unsupported("XnAuxSheet::resume()", "TCAS");
}
