/*
 * Builds the resource context with this class's identifier and points it at this file's record
 * class description.
 */
#include "XnResContext.h"

#include "CTrace.h"

namespace
{

const XnObject::RecordClass recordOf{"XnResContext", "TCRC", true};

} // namespace

XnResContext::XnResContext() : XnObject(CLASS_OID)
{
    CTrace trace("XnResContext::XnResContext()", "TCRC");
    recordClass = &recordOf;
}

XnResContext::~XnResContext()
{
    CTrace trace("XnResContext::~XnResContext()", "TCRC");
}
