#include "XnJob.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "CTrace.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "ThinThread.h"
#include "XnClient.h"
#include "XnResult.h"

namespace
{

const char* const CANCEL_DETAIL = "1.0.10175.1.3.1.38";
const char* const PC_DOS = "zS1.0.10175.1.6.41.23\n";

// The data block header carries the length in 4 bytes, behind which 5 header bytes travel.
const long maxBlockLength = INT32_MAX - 5;

} // namespace

XnJob::XnJob()
    : XnObject(CLASS_OID), documentCount(0), documents(10, 10), stream(nullptr), streamState(0)
{
    CTrace trace("XnJob::XnJob()", "TCJO");
    trace.entry();
}

XnJob::XnJob(const Str& locale)
    : XnObject(CLASS_OID, locale), documentCount(0), documents(10, 10), stream(nullptr),
      streamState(0)
{
    CTrace trace("XnJob::XnJob(const Str&)", "TCJO");
    trace.entry();
}

XnJob::XnJob(const Str& spare, const Str& locale)
    : XnObject(CLASS_OID, locale), documentCount(0), spare(spare), documents(10, 10),
      stream(nullptr), streamState(0)
{
    CTrace trace("XnJob::XnJob(const Str&, const Str&)", "TCJO");
    trace.entry();
}

XnJob::XnJob(const Str& host, const Str& port, int)
    : XnObject(CLASS_OID, host, port), documentCount(0), documents(10, 10), stream(nullptr),
      streamState(0)
{
    CTrace trace("XnJob::XnJob(const Str&, const Str&, int)", "TCJO");
    trace.entry();
}

XnJob::~XnJob()
{
    CTrace trace("XnJob::~XnJob()", "TCJO");
    trace.entry();
    // An asynchronous print runs on this very object: it must end before the fields go.
    cancelCommand();
    delete stream;
}

// ---- documents ----

int XnJob::appendDocument(const XnDocument& document)
{
    CTrace trace("XnJob::appendDocument()", "TCJO");
    trace.entry();
    int rc = documents.add(document, nullptr);
    if (rc == 0)
        ++documentCount;
    return rc;
}

int XnJob::adoptDocument(XnDocument* document)
{
    using Items = ItemCallbacks<XnDocument>;
    if (!document || documents.SimpleStorageBase::add(document, nullptr, nullptr) != 0) {
        Items::Delete(document);
        return -1;
    }
    ++documentCount;
    return 0;
}

int XnJob::getNumDocuments() const
{
    CTrace trace("XnJob::getNumDocuments()", "TCJO");
    trace.entry();
    return documents.getNumElems();
}

int XnJob::getNthDocument(int n, XnDocument& out) const
{
    CTrace trace("XnJob::getNthDocument()", "TCJO");
    trace.entry();
    return documents.getNthElem(n, out);
}

int XnJob::takeNthDocument(int n, XnDocument& out)
{
    CTrace trace("XnJob::takeNthDocument()", "TCJO");
    trace.entry();
    XnDocument* document = documents.elemAt(n);
    if (document == nullptr)
        return -1;
    out.takeFrom(*document);
    return 0;
}

void XnJob::removeDocuments()
{
    CTrace trace("XnJob::removeDocuments()", "TCJO");
    trace.entry();
    documents.clean();
    documentCount = 0;
}

// ---- one-request submission ----

// One "zx" line per attribute of an object, in store order; counts the announced attributes.
int XnJob::appendObjectLines(const XnObject& object, Str& lines, Str& message, int* counted)
{
    const int count = object.getNumAttributes();
    for (int i = 1; i <= count; ++i) {
        AttributeString attribute;
        if (object.getNthAttribute(i, attribute) != 0)
            return XN_ATTRIBUTE_STORAGE_FAILED;
        Str text;
        int rc = attribute.toString(text);
        if (rc == 0)
            rc = appendValueLine("zx", text, lines, message);
        if (rc != 0)
            return rc;
        if (counted && attribute.getName() == Str(ANNOUNCED))
            ++*counted;
    }
    return 0;
}

int XnJob::submissionLines(Str& lines, Str& message) const
{
    lines += "zr1.3.57.0.4.3.3.999.17\n";
    lines += "zg\n";
    lines += "zs";
    lines += VALUE_ATTRIBUTES;
    lines += "\n";
    lines += PC_DOS;
    int rc = appendObjectLines(*this, lines, message);
    if (rc != 0)
        return rc;
    const int count = documents.getNumElems();
    for (int i = 1; i <= count; ++i) {
        XnDocument document;
        if (documents.getNthElem(i, document) != 0) {
            getClientMessageText(XN_OUT_OF_MEMORY, message);
            return XN_OUT_OF_MEMORY;
        }
        rc = appendObjectLines(document, lines, message);
        if (rc == 0)
            rc = appendValueLine("zO", document.getObjectName(), lines, message);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The reply names the job (its identifier among the attributes); whatever it holds is kept,
// also after a failure.
int XnJob::sendKeepingReply(command_t code, const Str& lines, Str& message)
{
    Str out;
    const int rc = sendRequest(code, lines, out, message);
    appendReturnedAttributes(out);
    return rc;
}

// print and create send the same lines.
int XnJob::submit(command_t code, Str& message)
{
    Str lines;
    int rc = submissionLines(lines, message);
    if (rc != 0 || code != XN_PR)
        return rc != 0 ? rc : sendKeepingReply(code, lines, message);
    Str out;
    rc = sendPrint(lines, out, message);
    appendReturnedAttributes(out);
    return rc;
}

// The print request goes out as sendRequest sends it, with the same reply and result, but on a
// connection held here, which tells afterwards which files the server asked for. A document
// whose file the server never asked for did not leave: the print fails with 617 (file
// transfer failed: the transfer of that document never happened), the message naming it. No
// request of the system sends a document that the server takes otherwise: a server that wants
// a file asks for its content (types 3 and 4) or its name (type 5, which counts as asked).
int XnJob::sendPrint(const Str& lines, Str& out, Str& message)
{
    CTrace trace("XnJob::sendPrint()", "TCJO");
    Str text;
    int rc = createControlFile(XN_PR, lines, text, message);
    if (rc != 0)
        return rc;
    std::unique_ptr<XnClient> client(makeClient(message));
    if (!client)
        return 1;
    // The request and the first message; the strings of the first message start empty.
    Str first;
    rc = sendCommand(text, out, first, client.get());
    message += first;
    const bool served = rc == 0 || rc == 2 || (rc >= 3 && rc <= 6);
    if (!served)
        return rc == -1 ? 1 : rc; // the send failed, the callback stopped, or the message did
    bool errorText = rc == 2 && !first.isEmpty();
    if (!client->replyEnded()) {
        const int rest = client->getResponse(out, message);
        if (rest == XN_STOPPED_BY_CALLBACK)
            return rest;
        errorText = errorText || rest != 0;
    }
    // Only a reply that came to its end says what the server made of the request: texts
    // before a break tell nothing of what it would have answered.
    if (errorText) {
        refusedPrint = client->replyEnded();
        return 1;
    }
    const int count = documents.getNumElems();
    for (int i = 1; i <= count; ++i) {
        const XnDocument* document = documents.elemAt(i);
        if (document == nullptr || client->fileRequested(document->getObjectName()))
            continue;
        getClientMessageText(XN_DOCUMENT_NOT_REQUESTED, document->getObjectName(), message);
        trace.writeError("The server did not ask for a document, file=",
                         document->getObjectName().ptr());
        return XN_FILE_TRANSFER_FAILED;
    }
    return 0;
}

int XnJob::print(Str& message, unsigned char async)
{
    CTrace trace("XnJob::print()", "TCJO");
    trace.entry();
    refusedPrint = false;
    if (async) {
        message = "";
        return startWorker(printSTARTFUNC, this, 1);
    }
    return submit(XN_PR, message);
}

int XnJob::printSTARTFUNC(void* raw)
{
    auto* job = static_cast<XnJob*>(raw);
    Str message;
    job->endWorker(job->print(message, 0), message);
    if (job->printCallback)
        job->printCallback(job->callbackData, 3, 0, 0, 0);
    return 0;
}

int XnJob::create(Str& message)
{
    CTrace trace("XnJob::create()", "TCJO");
    trace.entry();
    return submit(XN_PR_CREATE, message);
}

int XnJob::addDocument(const XnDocument& document, Str& message)
{
    CTrace trace("XnJob::addDocument()", "TCJO");
    trace.entry();
    Str lines;
    int rc = appendAttributeLine(JOB_PRINTER, 0, lines, message);
    if (rc == 0)
        rc = appendObjectLines(document, lines, message);
    if (rc == 0)
        rc = appendValueLine("zf", document.getObjectName(), lines, message);
    return rc != 0 ? rc : sendKeepingReply(XN_ADD, lines, message);
}

int XnJob::close(Str& message)
{
    CTrace trace("XnJob::close()", "TCJO");
    trace.entry();
    Str out;
    return sendRequest(XN_CLOSE, Str(), out, message);
}

// ---- control of a job the server holds ----

int XnJob::destroy(Str& message)
{
    CTrace trace("XnJob::destroy()", "TCJO");
    trace.entry();
    Str extra;
    int rc = appendAttributeLine(CANCEL_DETAIL, 0, extra, message);
    if (rc != 0)
        return rc;
    extra += "zFno\n";
    return sendWithOperationMessage(XN_DELETE, extra.ptr(), message);
}

int XnJob::promote(Str& message)
{
    CTrace trace("XnJob::promote()", "TCJO");
    trace.entry();
    return sendWithOperationMessage(XN_PROMOTE, "", message);
}

int XnJob::reorder(const Str& target, ScheduleJob_t position, Str& message)
{
    CTrace trace("XnJob::reorder()", "TCJO");
    trace.entry();
    static const char* const keys[] = {"za", "zb", "zp", "zs", "zu"};
    const int index = static_cast<int>(position);
    if (index < 0 || index > 4) {
        getClientMessageText(XN_NOT_SUPPORTED, message);
        return XN_NOT_SUPPORTED;
    }
    Str extra;
    int rc = appendValueLine(keys[index], target, extra, message);
    if (rc != 0)
        return rc;
    return sendWithOperationMessage(XN_REORDER, extra.ptr(), message);
}

// The target's "zO" line comes first; the request text adds the job's own behind it.
int XnJob::resubmit(const Str& target, Str& message)
{
    CTrace trace("XnJob::resubmit()", "TCJO");
    trace.entry();
    Str extra;
    int rc = appendValueLine("zO", target, extra, message);
    if (rc != 0)
        return rc;
    return sendWithOperationMessage(XN_RESUBMIT, extra.ptr(), message);
}

int XnJob::disable(Str&)
{
    return unsupported("XnJob::disable()", "TCJO");
}

int XnJob::enable(Str&)
{
    return unsupported("XnJob::enable()", "TCJO");
}

int XnJob::removeAllJobs(Str&)
{
    return unsupported("XnJob::removeAllJobs()", "TCJO");
}

// Refreshes the job from the server: its attributes and documents become those of the first
// job found.
int XnJob::listAttributes(char**, int, int, int&, char*&, Str& message)
{
    CTrace trace("XnJob::listAttributes()", "TCJO");
    trace.entry();
    SimpleStorage<XnObject*> found(10, 10);
    const int rc = findObjects(found, message, 0, 0);
    const int count = found.getNumElems();
    XnObject* first = nullptr;
    if (count >= 1 && found.getNthElem(1, first) == 0 && first) {
        clearAttributes();
        removeDocuments();
        const int attributes = first->getNumAttributes();
        for (int i = 1; i <= attributes; ++i) {
            AttributeString attribute;
            if (first->getNthAttribute(i, attribute) == 0)
                setUniqueAttribute(attribute);
        }
        // A find of the job class makes jobs; anything else has no documents to take.
        if (auto* job = dynamic_cast<XnJob*>(first)) {
            const int documentsFound = job->getNumDocuments();
            for (int i = 1; i <= documentsFound; ++i) {
                XnDocument document;
                if (job->getNthDocument(i, document) == 0)
                    appendDocument(document);
            }
        }
    }
    for (int i = 1; i <= count; ++i) {
        XnObject* object = nullptr;
        if (found.getNthElem(i, object) == 0)
            delete object;
    }
    return rc;
}

// ---- streamed submission: one connection per document ----

void XnJob::dropStream()
{
    delete stream;
    stream = nullptr;
    streamState = 0;
}

int XnJob::openDocument(const XnDocument& document, Str& message)
{
    CTrace trace("XnJob::openDocument()", "TCJO");
    trace.entry();
    Str lines;
    int announced = 0;
    int rc = appendAttributeLine(JOB_PRINTER, 0, lines, message);
    if (rc == 0)
        rc = appendObjectLines(document, lines, message, &announced);
    if (rc == 0) {
        lines += PC_DOS;
        rc = appendValueLine("zf", document.getObjectName(), lines, message);
    }
    Str text;
    if (rc == 0)
        rc = createControlFile(XN_ADD, lines, text, message);
    if (rc != 0)
        return rc;

    // A connection still held from an earlier document is closed, never leaked.
    dropStream();
    ThinBinding target = binding.getBinding().isEmpty() ? getRemoteHostAddress() : binding;
    XnClient* client = new (std::nothrow) XnClient(rc, message, &target, nullptr, nullptr, nullptr);
    if (!client) {
        getClientMessageText(XN_OUT_OF_MEMORY, message);
        return XN_OUT_OF_MEMORY;
    }
    // The streamed request goes as it stands: no context or identity lines are inserted.
    if (rc == 0) {
        std::vector<char> wire(text.ptr(), text.ptr() + text.numBytes() + 1);
        rc = client->sendCommand(wire.data(), static_cast<long>(wire.size()), message);
    }
    if (rc == 0) {
        client->setFileTransferType(BLOCK);
        // One message per announced attribute, then the request for the content.
        for (int i = 0; i <= announced; ++i) {
            Str out, error;
            client->waitForResponse(out, error);
            if (!error.isEmpty()) {
                message = error;
                rc = 1;
                break;
            }
        }
    }
    // A connection that failed on the way is not kept: a later write reports 452 instead of
    // using it.
    if (rc != 0) {
        delete client;
        return rc;
    }
    stream = client;
    streamState = 1;
    return 0;
}

int XnJob::writeDocument(char* data, long length, Str& message)
{
    CTrace trace("XnJob::writeDocument()", "TCJO");
    trace.entry();
    if (!stream || streamState != 1) {
        getClientMessageText(XN_CANNOT_CONNECT, message);
        return XN_CANNOT_CONNECT;
    }
    // A block must fit the 4-byte length of its header, and data must be there to send.
    if (length < 0 || length > maxBlockLength || (length > 0 && !data)) {
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("Invalid document block length:", length);
        getClientMessageText(XN_CANNOT_CONNECT, message);
        return XN_CANNOT_CONNECT;
    }
    const int rc = stream->sendBuffer(data, length, message);
    if (length == 0)
        streamState = 2;
    return rc;
}

int XnJob::closeDocument(Str& message)
{
    CTrace trace("XnJob::closeDocument()", "TCJO");
    trace.entry();
    if (streamState != 1)
        return 0;
    int rc = writeDocument(nullptr, 0, message);
    if (rc == 0) {
        // The answer is judged by what the server says now, not by an older text the caller's
        // message may still hold.
        Str out, error;
        rc = stream->getResponse(out, error);
        if (rc != 0)
            message = error;
    }
    delete stream;
    stream = nullptr;
    return rc;
}
