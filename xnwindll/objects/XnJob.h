// A print job on the server. Besides the attributes of every server object it owns copies of
// its documents, in the order appended, and (while a document is streamed) one open
// connection. A job is not copied.
#pragma once

#include "SimpleStorage.h"
#include "XnDocument.h"
#include "XnObject.h"

class XnJob : public XnObject
{
public:
    XnJob();
    XnJob(const XnJob&) = delete;
    XnJob& operator=(const XnJob&) = delete;
    ~XnJob() override;

    virtual int appendDocument(const XnDocument& document);

    int getNumDocuments() const;
    int getNthDocument(int n, XnDocument& out) const;
    void removeDocuments();

protected:
    int documentCount;
    Str spare;
    SimpleStorage<XnDocument> documents;
    XnClient* stream;
    int streamState;
};
