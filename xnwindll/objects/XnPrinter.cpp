#include "XnPrinter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "CTrace.h"
#include "MessageText.h"
#include "RequestAttributes.h"
#include "RequestLines.h"
#include "SimpleListIterator.h"
#include "XnClient.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnResult.h"

namespace
{

const char* const TOTAL = "TOTAL_OBJECTS=";
const int TOTAL_LENGTH = 14;

bool announcesTotal(const Str& text)
{
    return text.numBytes() >= TOTAL_LENGTH && std::strncmp(text.ptr(), TOTAL, TOTAL_LENGTH) == 0;
}

// The server's count, held to the range of int: a number from the wire must not overflow.
int announcedTotal(const Str& text)
{
    long long n = std::strtoll(text.ptr() + TOTAL_LENGTH, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

int addTotal(int total, int more)
{
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(total) + more, INT_MIN, INT_MAX));
}

// A name line names a job (printer ":" number) unless a "." follows its last ":", which makes
// it a document's.
bool namesDocument(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return std::strchr(colon ? colon : name, '.') != nullptr;
}

// Deletes the jobs a list holds from position first on and drops their cells.
void dropJobsFrom(SimpleStorage<XnJob*>& jobs, int first)
{
    for (int n = jobs.getNumElems(); n >= first; --n) {
        XnJob* job = nullptr;
        if (jobs.getNthElem(n, job) == 0)
            delete job;
        jobs.deleteElem(n);
    }
}

} // namespace

XnPrinter::XnPrinter() : XnObject(CLASS_OID)
{
    CTrace trace("XnPrinter::XnPrinter()", "TCPR");
    trace.entry();
}

XnPrinter::XnPrinter(const Str& locale) : XnObject(CLASS_OID, locale)
{
    CTrace trace("XnPrinter::XnPrinter(const Str&)", "TCPR");
    trace.entry();
}

XnPrinter::XnPrinter(const Str& host, const Str& port) : XnObject(CLASS_OID, host, port)
{
    CTrace trace("XnPrinter::XnPrinter(const Str&, const Str&)", "TCPR");
    trace.entry();
}

XnPrinter::XnPrinter(const XnPrinter& other) : XnObject(other)
{
    CTrace trace("XnPrinter::XnPrinter(const XnPrinter&)", "TCPR");
    trace.entry();
}

XnPrinter::~XnPrinter()
{
    CTrace trace("XnPrinter::~XnPrinter()", "TCPR");
    trace.entry();
    // An asynchronous shutdown runs on this very object; it ends before the object goes.
    cancelCommand();
}

XnPrinter& XnPrinter::operator=(const XnPrinter& other)
{
    CTrace trace("XnPrinter::operator=()", "TCPR");
    trace.entry();
    XnObject::operator=(other);
    return *this;
}

void XnPrinter::getAclName(const Str& server, Str& name) const
{
    CTrace trace("XnPrinter::getAclName()", "TCPR");
    trace.entry();
    name = "/.:/subsys/xn/servers/srvr_objs/";
    name += server;
    name += "/printer/";
    name += objectName;
}

int XnPrinter::resubmit(const Str&, Str&)
{
    return unsupported("XnPrinter::resubmit()", "TCPR");
}

int XnPrinter::shutdown(Str& message, unsigned char async)
{
    CTrace trace("XnPrinter::shutdown()", "TCPR");
    trace.entry();
    if (async)
        return startWorker(shutdownSTARTFUNC, static_cast<XnObject*>(this), 1);
    Str lines;
    int rc = appendAttributeLine(OPERATION_MESSAGE, 1, lines, message);
    if (rc == 0)
        rc = appendAttributeLine("1.3.57.0.4.3.3.999.56", 0, lines, message);
    if (rc == 0)
        rc = appendAttributeLine(PAUSE_OPTION_2, 0, lines, message);
    if (rc != 0)
        return rc;
    Str out; // the reply's attributes are not kept
    return sendRequest(XN_SHUTDOWN, lines, out, message);
}

int XnPrinter::space(Str& message)
{
    CTrace trace("XnPrinter::space()", "TCPR");
    trace.entry();
    Str lines;
    AttributeString direction;
    if (getAttribute(Str("1.3.57.0.4.3.3.15.36"), direction) == 0) {
        Str kind;
        direction.getNthValue(1, kind);
        Str value;
        if (kind == Str("1.3.57.0.4.3.6.543.0"))
            value = "1.0.57.0.4.2.3.2.26";
        else if (kind == Str("1.3.57.0.4.3.6.543.1"))
            value = "1.0.57.0.4.2.3.2.21";
        else
            return XN_NO_SUCH_ATTRIBUTE;
        AttributeString amount;
        int rc = getAttribute(Str("1.3.57.0.4.3.3.15.37"), amount);
        if (rc != 0)
            return rc;
        Str count;
        amount.getNthValue(1, count);
        value += "=";
        value += count;
        rc = appendValueLine("zx", value, lines, message);
        if (rc != 0)
            return rc;
    }
    int rc = appendAttributeLine("1.0.57.0.4.2.3.2.26", 0, lines, message);
    if (rc == 0)
        rc = appendAttributeLine("1.0.57.0.4.2.3.2.21", 0, lines, message);
    if (rc == 0)
        rc = appendAttributeLine(PAUSE_OPTION_2, 0, lines, message);
    if (rc != 0)
        return rc;
    Str out;
    return sendRequest(XN_SPACE, lines, out, message);
}

int XnPrinter::appendRequestedAttributes(const AttributeString& requested)
{
    CTrace trace("XnPrinter::appendRequestedAttributes()", "TCPR");
    trace.entry();
    if (!ignoreUnavailableAttributes)
        return XnObject::appendRequestedAttributes(requested);
    clearAttributes();
    return 0;
}

void XnPrinter::setIgnoreUnavailableAttributes(int on)
{
    CTrace trace("XnPrinter::setIgnoreUnavailableAttributes()", "TCPR");
    trace.entry();
    ignoreUnavailableAttributes = on;
}

// ---- job queries ----

// The query names the printer by its "zp" line alone, the last of the text (the transport ends
// it with its NUL); the printer's names are kept out of the request and then restored.
int XnPrinter::queryRequest(const int* pageSize, Str& text, Str& message)
{
    Str lines;
    int rc = appendAttributeLine(REQUESTED, 0, lines, message);
    if (rc == 0)
        rc = appendAttributeLine(FILTER, 0, lines, message);
    if (rc != 0)
        return rc;
    appendFindLines(lines);
    lines += "zU\n";
    if (pageSize) {
        char chunk[40];
        std::snprintf(chunk, sizeof chunk, "zVCHUNKSIZE=%d\n", *pageSize);
        lines += chunk;
    }
    // The last line goes in without its line feed rather than having it cut off again: a cut
    // by symbols is capped and would shorten a long request.
    if (RequestLines::holdsLineFeed(objectName))
        return RequestLines::refuse("zp", message);
    lines += "zp";
    lines += objectName;

    const Str name(objectName);
    const Str container(bindingName);
    objectName = "";
    bindingName = "";
    rc = createControlFile(XN_Q, lines, text, message);
    objectName = name;
    bindingName = container;
    return rc;
}

// Reads reply text on a scratch printer, so that this printer keeps its query options.
int XnPrinter::readJobs(const Str& reply, SimpleStorage<XnJob*>& jobs, bool flatten)
{
    AttributeString requested;
    getAttribute(Str(REQUESTED), requested);
    XnPrinter scratch;
    return scratch.readReply(requested, reply, jobs, flatten);
}

int XnPrinter::appendJobObjects(const AttributeString& requested, const Str& reply,
                                SimpleStorage<XnJob*>& jobs)
{
    CTrace trace("XnPrinter::appendJobObjects()", "TCPR");
    trace.entry();
    return readReply(requested, reply, jobs, false);
}

int XnPrinter::readReply(const AttributeString& requested, const Str& reply,
                         SimpleStorage<XnJob*>& jobs, bool flatten)
{
    forgetQueryOptions();
    const int firstNew = jobs.getNumElems() + 1;
    XnJob* job = nullptr;
    XnDocument* document = nullptr;
    XnObject* current = nullptr;
    int rc = 0;
    bool walking = true;
    std::vector<RequestedName> names;
    const bool namesRead = readRequestedNames(requested, names);
    auto handOver = [&]() { handOverDocument(job, document); };
    // A job the list cannot take fails the read: a list cut short is never success.
    auto keep = [&]() {
        if (job && flatten) {
            rc = flattenJob(job, jobs);
        } else if (job && jobs.add(job, nullptr) != 0) {
            delete job;
            rc = XN_OUT_OF_MEMORY;
        }
        job = nullptr;
        return rc == 0;
    };
    // The objects are built while the reply is split, so that its strings are never all held
    // at once; once the walk has stopped the rest of the reply is only checked.
    auto walk = [&](const Str& piece) {
        if (!walking)
            return true;
        if (std::memchr(piece.ptr(), '=', piece.numBytes())) {
            if (current && (rc = current->createAttribute(piece)) != 0)
                walking = false;
            return true; // attribute lines before the first name line are skipped
        }
        handOver();
        if (namesDocument(piece.ptr())) {
            document = new XnDocument;
            current = document;
        } else {
            if (!keep()) {
                walking = false;
                return true;
            }
            job = new XnJob;
            current = job;
        }
        if (!current) {
            walking = false; // what was built so far still counts
            return true;
        }
        // A document that is flattened gives its job only its valued attributes, so its
        // empty ones are never made.
        if (flatten && current == document)
            return true;
        if (namesRead)
            current->appendEmptyAttributes(names);
        else
            current->appendRequestedAttributes(requested);
        return true;
    };
    const bool split = ForEachRawAttributeString(reply, walk);
    if (!split || rc != 0) {
        // The job and document under construction are not listed.
        delete document;
        delete job;
        // A reply that does not split lists nothing, as if it had been split first.
        if (!split) {
            dropJobsFrom(jobs, firstNew);
            return 1;
        }
        return rc;
    }
    handOver();
    keep();
    return rc;
}

int XnPrinter::queryJobsAndDocuments(SimpleStorage<XnJob*>& jobs, Str& message)
{
    CTrace trace("XnPrinter::queryJobsAndDocuments(all)", "TCPR");
    trace.entry();
    return queryAll(jobs, false, message);
}

int XnPrinter::queryAll(SimpleStorage<XnJob*>& jobs, bool flatten, Str& message)
{
    Str text;
    int rc = queryRequest(nullptr, text, message);
    if (rc != 0)
        return rc;
    Str out;
    rc = sendCommand(text, out, message, nullptr);
    // Jobs the list could not take are reported, not dropped in silence.
    if (rc == 0 && readJobs(out, jobs, flatten) == XN_OUT_OF_MEMORY) {
        getClientMessageText(XN_OUT_OF_MEMORY, message);
        rc = XN_OUT_OF_MEMORY;
    }
    return rc;
}

// One page after the first: the next output message, or the announcement of more followed by
// its page, handed to take; 0 at the end of data (the connection is then gone).
int XnPrinter::nextPage(XnClient* client, int& total, const PageTaker& take, Str& message)
{
    Str out;
    message = "";
    int rc = client->waitForResponse(out, message);
    if (rc != 1)
        return rc;
    if (announcesTotal(out)) {
        total = addTotal(total, announcedTotal(out));
        out = "";
        message = "";
        // The page after an announcement must come as output; anything else ends the query.
        rc = client->waitForResponse(out, message);
        if (rc != 1)
            return rc;
    }
    take(out);
    return 1;
}

int XnPrinter::queryJobsAndDocuments(SimpleStorage<XnJob*>& jobs, int first, int& total,
                                     int& pageSize, void*& context, Str& message)
{
    CTrace trace("XnPrinter::queryJobsAndDocuments(paged)", "TCPR");
    trace.entry();
    // The caller has taken the previous page's jobs.
    if (first != 1 && context)
        jobs.clean();
    return queryPage(trace, first, total, pageSize, context, message, [&](const Str& page) {
        readJobs(page, jobs);
        return jobs.getNumElems();
    });
}

int XnPrinter::queryJobPages(const PageTaker& take, int first, int& total, int& pageSize,
                             void*& context, Str& message)
{
    CTrace trace("XnPrinter::queryJobPages()", "TCPR");
    trace.entry();
    return queryPage(trace, first, total, pageSize, context, message, take);
}

unsigned char XnPrinter::splitReply(const Str& reply, const std::function<bool(const Str&)>& take)
{
    return ForEachRawAttributeString(reply, take);
}

int XnPrinter::queryPage(CTrace& trace, int first, int& total, int& pageSize, void*& context,
                         Str& message, const PageTaker& take)
{
    if (first != 1) {
        auto* client = static_cast<XnClient*>(context);
        if (!client) {
            trace.comment("Programming Error!  Attempting to continue without a context!");
            return XN_NOT_SUPPORTED;
        }
        int rc = nextPage(client, total, take, message);
        if (rc == 1)
            return 0;
        if (rc == 0)
            trace.comment("End of data reached");
        else if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("Unexpected result from pClient->waitForResponse():", rc);
        delete client;
        context = nullptr;
        return rc;
    }

    XnClient* client = makeClient(message);
    if (!client)
        return 1;
    context = client;
    Str text;
    int rc = queryRequest(&pageSize, text, message);
    Str out;
    if (rc == 0)
        rc = sendCommand(text, out, message, client);
    bool ended = false;
    if (rc == 0) {
        if (announcesTotal(out)) {
            total = announcedTotal(out);
            out = "";
            message = "";
            // The first page must come as output, or the end message right after the
            // announcement; error text or a broken connection fails the query.
            const int page = client->waitForResponse(out, message);
            if (page == 0 || page == 1) {
                take(out);
                ended = page == 0;
            } else {
                rc = page;
            }
        } else {
            total = take(out);
            pageSize = total;
        }
    }
    // A first call that failed or found nothing leaves no connection behind.
    if (rc != 0 || total == 0 || ended) {
        delete client;
        context = nullptr;
    }
    return rc;
}

int XnPrinter::flattenJob(XnJob* source, SimpleStorage<XnJob*>& jobs)
{
    const int documents = source->getNumDocuments();
    int rc = 0;
    for (int d = 0; rc == 0 && (d == 0 || d < documents); ++d) {
        // The job of its last document is the found job itself, which holds the very
        // attributes a new job would be given, in the same order; a found job of another
        // class is copied like the others.
        const bool reuse = d + 1 >= documents && typeid(*source) == typeid(XnJob);
        XnJob* made = reuse ? source : new XnJob;
        if (!made) {
            rc = XN_OUT_OF_MEMORY;
            break;
        }
        const int count = reuse ? 0 : source->getNumAttributes();
        for (int i = 1; i <= count; ++i) {
            AttributeString attribute;
            if (source->getNthAttribute(i, attribute) == 0)
                made->setUniqueAttribute(attribute);
        }
        if (documents > 0)
            takeDocumentAttributes(*source, d + 1, *made);
        if (reuse) {
            // A flattened job has no documents; the job is now the caller's list's.
            source->removeDocuments();
            source = nullptr;
        }
        if (jobs.add(made, nullptr) != 0) {
            delete made;
            rc = XN_OUT_OF_MEMORY;
        }
    }
    delete source;
    return rc;
}

int XnPrinter::queryJobs(SimpleStorage<XnJob*>& jobs, Str& message)
{
    CTrace trace("XnPrinter::queryJobs()", "TCPR");
    trace.entry();
    const int firstNew = jobs.getNumElems() + 1;
    int rc = 0;
    if (typeid(*this) == typeid(XnPrinter)) {
        // The printer's own all-at-once query, each job flattened while the reply is read, so
        // that the list is not walked a second time.
        rc = queryAll(jobs, true, message);
    } else {
        // Another class's query may differ: it runs first, and its jobs are flattened after.
        SimpleStorage<XnJob*> found(10, 10);
        rc = queryJobsAndDocuments(found, message);
        const int listed = found.getNumElems();
        int n = 1;
        for (; rc == 0 && n <= listed; ++n) {
            XnJob* source = nullptr;
            found.getNthElem(n, source);
            if (source)
                rc = flattenJob(source, jobs);
        }
        // A failed query is reported as such, and leaves the caller's list as it was.
        for (; n <= listed; ++n) {
            XnJob* source = nullptr;
            if (found.getNthElem(n, source) == 0)
                delete source;
        }
    }
    if (rc != 0)
        dropJobsFrom(jobs, firstNew);
    return rc;
}
