#include "XnDocument.h"

#include "CTrace.h"

XnDocument::XnDocument() : XnObject(CLASS_OID)
{
    CTrace trace("XnDocument::XnDocument()", "TCDO");
}

XnDocument::XnDocument(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnDocument::XnDocument(const Str&)", "TCDO");
}

XnDocument::XnDocument(const XnDocument& other) : XnObject(other)
{
    CTrace trace("XnDocument::XnDocument(const XnDocument&)", "TCDO");
}

XnDocument::~XnDocument()
{
    CTrace trace("XnDocument::~XnDocument()", "TCDO");
}

XnDocument& XnDocument::operator=(const XnDocument& other)
{
    CTrace trace("XnDocument::operator=()", "TCDO");
    XnObject::operator=(other);
    return *this;
}

int XnDocument::create(Str&)
{
    return unsupported("XnDocument::create()", "TCDO");
}

int XnDocument::disable(Str&)
{
    return unsupported("XnDocument::disable()", "TCDO");
}

int XnDocument::enable(Str&)
{
    return unsupported("XnDocument::enable()", "TCDO");
}

int XnDocument::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnDocument::pause()", "TCDO");
}

int XnDocument::removeAllJobs(Str&)
{
    return unsupported("XnDocument::removeAllJobs()", "TCDO");
}

int XnDocument::resume(Str&)
{
    return unsupported("XnDocument::resume()", "TCDO");
}
