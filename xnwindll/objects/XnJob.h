// A print job on the server. Besides the attributes of every server object it owns copies of
// its documents, in the order appended, and (while a document is streamed) one open
// connection. A job reaches the server in one request that names every document's file (the
// server then asks for the files over the same connection), by adding documents to a job the
// server holds, or by streaming one document per connection in data blocks. A job is not
// copied.
#pragma once

#include "SimpleStorage.h"
#include "XnDocument.h"
#include "XnObject.h"

class XnJob : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.1";

    XnJob();
    explicit XnJob(const Str& locale);
    XnJob(const Str& spare, const Str& locale);
    XnJob(const Str& host, const Str& port, int unused);
    XnJob(const XnJob&) = delete;
    XnJob& operator=(const XnJob&) = delete;
    ~XnJob() override;

    int create(Str& message) override;
    int destroy(Str& message) override;
    int disable(Str& message) override;
    int enable(Str& message) override;
    int listAttributes(char** names, int count, int flags, int& outCount, char*& out,
                       Str& message) override;
    int print(Str& message, unsigned char async) override;
    int promote(Str& message) override;
    int removeAllJobs(Str& message) override;
    int reorder(const Str& target, ScheduleJob_t position, Str& message) override;
    int resubmit(const Str& target, Str& message) override;

    // Slots after the base's, in this order.
    virtual int addDocument(const XnDocument& document, Str& message);
    virtual int appendDocument(const XnDocument& document);
    virtual int close(Str& message);
    virtual int openDocument(const XnDocument& document, Str& message);
    virtual int writeDocument(char* data, long length, Str& message);
    virtual int closeDocument(Str& message);

    int getNumDocuments() const;
    int getNthDocument(int n, XnDocument& out) const;
    // Document n moved into out (XnDocument::takeFrom): what getNthDocument answers, without
    // the copy; the job's document is left without attributes. -1, out unchanged, when there
    // is no document n.
    int takeNthDocument(int n, XnDocument& out);
    void removeDocuments();

    // Whether the server answered the last print with a refusal: the request reached it whole
    // and its reply, read to its end, refused the job. False after a print that succeeded or
    // broke off on the way (no connection, a send, upload or time-out failure, a reply cut
    // short or not understood, a document never asked for, a stop by the callback): the server
    // then has not refused a job it holds the documents of. Read it once print has returned
    // (an asynchronous print: after its final callback).
    bool printRefused() const { return refusedPrint; }

private:
    // The readers of list replies hand a job the documents they read.
    friend class XnObject;

    static int printSTARTFUNC(void* job);
    // Stores document itself, default-constructed by new and then filled, as the next
    // document: what appendDocument would store for it, without the copy. When it cannot be
    // stored it is deleted and the result is -1.
    int adoptDocument(XnDocument* document);

    static int appendObjectLines(const XnObject& object, Str& lines, Str& message,
                                 int* counted = nullptr);
    int submit(command_t code, Str& message);
    int submissionLines(Str& lines, Str& message) const;
    int sendKeepingReply(command_t code, const Str& lines, Str& message);
    int sendPrint(const Str& lines, Str& out, Str& message);
    void dropStream();

protected:
    int documentCount;
    Str spare;
    SimpleStorage<XnDocument> documents;
    XnClient* stream;
    int streamState; // 0 none, 1 open (data may be written), 2 end block written
    bool refusedPrint = false;
};
