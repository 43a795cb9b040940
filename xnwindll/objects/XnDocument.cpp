/*
 * Builds, copies and moves the XnDocument proxy: each constructor makes an XnObject of CLASS_OID
 * and points recordClass at the file's one static record. Assignment and takeFrom leave the
 * attribute work to XnObject.
 */
#include "XnDocument.h"

#include "CTrace.h"

namespace
{

const XnObject::RecordClass recordOf{"XnDocument", "TCDO", true};

} // namespace

XnDocument::XnDocument() : XnObject(CLASS_OID)
{
    CTrace trace("XnDocument::XnDocument()", "TCDO");
    recordClass = &recordOf;
}

XnDocument::XnDocument(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnDocument::XnDocument(const Str&)", "TCDO");
    recordClass = &recordOf;
}

XnDocument::XnDocument(const XnDocument& other) : XnObject(other)
{
    CTrace trace("XnDocument::XnDocument(const XnDocument&)", "TCDO");
    recordClass = &recordOf;
}

XnDocument::~XnDocument()
{
    CTrace trace("XnDocument::~XnDocument()", "TCDO");
}

void XnDocument::takeFrom(XnDocument& other)
{
    CTrace trace("XnDocument::takeFrom()", "TCDO");
    // takeContents hands other's attributes over rather than copying them; XnJob::takeNthDocument
    // uses this to move a stored document out.
    takeContents(other);
}

XnDocument& XnDocument::operator=(const XnDocument& other)
{
    CTrace trace("XnDocument::operator=()", "TCDO");
    XnObject::operator=(other);
    return *this;
}
