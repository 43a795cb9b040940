#include "XnResContext.h"

#include "CTrace.h"

XnResContext::XnResContext() : XnObject(CLASS_OID)
{
    CTrace trace("XnResContext::XnResContext()", "TCRC");
}

XnResContext::~XnResContext()
{
    CTrace trace("XnResContext::~XnResContext()", "TCRC");
}

int XnResContext::create(Str&)
{
    return unsupported("XnResContext::create()", "TCRC");
}

int XnResContext::disable(Str&)
{
    return unsupported("XnResContext::disable()", "TCRC");
}

int XnResContext::enable(Str&)
{
    return unsupported("XnResContext::enable()", "TCRC");
}

int XnResContext::pause(unsigned char, Str&, unsigned char)
{
    return unsupported("XnResContext::pause()", "TCRC");
}

int XnResContext::removeAllJobs(Str&)
{
    return unsupported("XnResContext::removeAllJobs()", "TCRC");
}

int XnResContext::resume(Str&)
{
    return unsupported("XnResContext::resume()", "TCRC");
}
