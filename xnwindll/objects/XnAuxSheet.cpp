/*
 * Builds and copies the XnAuxSheet proxy: each constructor makes an XnObject of CLASS_OID and
 * points recordClass at the file's one static record, while assignment is left to XnObject.
 */
#include "XnAuxSheet.h"

#include "CTrace.h"

namespace
{

// Every XnAuxSheet shares this one record through recordClass.
const XnObject::RecordClass recordOf{"XnAuxSheet", "TCAS", true};

} // namespace

XnAuxSheet::XnAuxSheet() : XnObject(CLASS_OID)
{
    CTrace trace("XnAuxSheet::XnAuxSheet()", "TCAS");
    recordClass = &recordOf;
}

XnAuxSheet::XnAuxSheet(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnAuxSheet::XnAuxSheet(const Str&)", "TCAS");
    recordClass = &recordOf;
}

XnAuxSheet::XnAuxSheet(const XnAuxSheet& other) : XnObject(other)
{
    CTrace trace("XnAuxSheet::XnAuxSheet(const XnAuxSheet&)", "TCAS");
    recordClass = &recordOf;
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
