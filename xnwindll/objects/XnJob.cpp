#include "XnJob.h"

#include "XnClient.h"

namespace
{
const char* const CLASS_OID = "1.0.10175.1.3.1";
}

XnJob::XnJob()
    : XnObject(CLASS_OID), documentCount(0), documents(10, 10), stream(nullptr), streamState(0)
{
}

XnJob::~XnJob()
{
    delete stream;
}

int XnJob::appendDocument(const XnDocument& document)
{
    int rc = documents.add(document, nullptr);
    if (rc == 0)
        ++documentCount;
    return rc;
}

int XnJob::getNumDocuments() const
{
    return documents.getNumElems();
}

int XnJob::getNthDocument(int n, XnDocument& out) const
{
    return documents.getNthElem(n, out);
}

void XnJob::removeDocuments()
{
    documents.clean();
    documentCount = 0;
}
