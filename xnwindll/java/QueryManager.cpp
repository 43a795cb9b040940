/*
 * Keeps the paged state of one query for the Java search and hands its results out one at a time.
 * A find fills a storage of library objects. A find of the job class moves those objects into the
 * job storage, whose first element is the current job, and that job's current document is taken
 * into one shared document object. The job query either fills the job storage the same way or,
 * after readJobsAsRecords, reads each page's text into the record page, and the getters then
 * answer from those records. Each query saves the old total in previous, asks for the page
 * pageToAsk gives, and keeps the connection for the next page in continuation, which a failed
 * query deletes.
 */
#include "QueryManager.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "CTrace.h"
#include "FaultHooks.h"
#include "RequestAttributes.h"
#include "XnClient.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"
#include "XnPrinter.h"
#include "XnResult.h"

namespace
{

// The test seam of the manager's allocations: true when this one is to fail.
bool allocationFails(const char* site = "QueryManager")
{
    // Any nonzero answer of the platform's fault hook for this site counts as a failed allocation.
    return PlatformFault("memory.allocate", site) != 0;
}

// Values are written as long, so the unsigned char and int results share one path into the trace.
template <class T> void writeResult(CTrace& trace, const char* name, T value)
{
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue(name, static_cast<long>(value));
}

// A getter's answer written as "result=" under the value switch, and answered.
template <class T> T traced(CTrace& trace, T value)
{
    writeResult(trace, "result=", value);
    return value;
}

template <class T> T* traced(CTrace& trace, T* value)
{
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("result=", reinterpret_cast<unsigned long>(value), CTrace::HEXADECIMAL);
    return value;
}

Str traced(CTrace& trace, const Str& value)
{
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("result=", value.ptr());
    return value;
}

} // namespace

// The result is cached in chunkSetting by the first call that finds something other than 0. An
// unset variable gives 100 and text that does not start with a number gives 0; because 0 is also
// the "not read" mark, such a setting leaves the cache at 0 and the environment is read again on
// the next call. For example, CHUNKSIZE="250" gives 250.
unsigned int QueryManager::pageSizeSetting()
{
    if (chunkSetting == 0) {
        const char* text = std::getenv("CHUNKSIZE");
        unsigned int value = 0;
        if (text == nullptr)
            value = 100;
        else if (std::sscanf(text, "%u", &value) != 1)
            value = 0;
        chunkSetting = value;
    }
    return chunkSetting;
}

// cursor and documentIndex are 1-based positions: cursor is the object being handed out,
// documentIndex the document within the current job.
QueryManager::QueryManager()
    : currentObject(nullptr), currentJob(nullptr), document(nullptr), objects(nullptr),
      jobs(nullptr), printer(nullptr), cursor(1), total(0), previous(0), pageSize(0),
      continuation(nullptr), jobsFlag(0), documentIndex(1), queried(false)
{
    CTrace trace("QueryManager::QueryManager()", "QMDC");
    trace.entry();
    pageSize = static_cast<int>(pageSizeSetting());
    writeResult(trace, "chunksize set to", pageSize);
}

QueryManager::~QueryManager()
{
    CTrace trace("QueryManager::~QueryManager()", "QMDE");
    trace.entry();
    // Storage elements are 1-based. An element that cannot be read is skipped, and the storage
    // itself is deleted after its contents.
    if (objects != nullptr) {
        for (int i = 1; i <= objects->getNumElems(); ++i) {
            XnObject* object = nullptr;
            if (objects->getNthElem(i, object) == 0)
                delete object;
        }
        delete objects;
    }
    if (jobs != nullptr) {
        for (int i = 1; i <= jobs->getNumElems(); ++i) {
            XnJob* job = nullptr;
            if (jobs->getNthElem(i, job) == 0)
                delete job;
        }
        delete jobs;
    }
    delete printer;
    delete document;
    // A sequence left unfinished still holds its connection.
    delete static_cast<XnClient*>(continuation);
}

// Each part is made only when absent, so a call after a partial failure retries just the missing
// one. memoryFailed is set while either is still missing, and the answer is true only when both
// exist.
bool QueryManager::makeJobParts()
{
    if (jobs == nullptr && !allocationFails())
        jobs = new (std::nothrow) SimpleStorage<XnJob*>(10, 10);
    if (document == nullptr && !allocationFails())
        document = new XnDocument();
    if (jobs == nullptr || document == nullptr)
        memoryFailed = true;
    return jobs != nullptr && document != nullptr;
}

// Each pointer is reset after its delete, so a later setPrinterName or postFindObjects finds it
// null and makes it anew. currentJob pointed into the job storage and is cleared with it.
void QueryManager::dropJobParts()
{
    delete printer;
    delete jobs;
    delete document;
    printer = nullptr;
    jobs = nullptr;
    document = nullptr;
    currentJob = nullptr;
}

int QueryManager::setPrinterName(const Str& name)
{
    CTrace trace("QueryManager::setPrinterName()", "QMSP");
    trace.entry();
    // The printer and the job parts are made on the first call only; later calls just rename the
    // printer.
    if (printer == nullptr) {
        printer = allocationFails() ? nullptr : new XnPrinter();
        if (printer == nullptr || !makeJobParts()) {
            memoryFailed = true;
            trace.comment("Out of memory!");
            // On any failure all three parts go, so queryJobsAndDocuments finds no printer and
            // answers 1 without asking the server.
            dropJobParts();
            writeResult(trace, "result=", 1);
            return 1;
        }
    }
    printer->setObjectName(name);
    writeResult(trace, "result=", 0);
    return 0;
}

int QueryManager::setUniqueAttribute(const AttributeString& attribute)
{
    CTrace trace("QueryManager::setUniqueAttribute()", "QMSA");
    trace.entry();
    int rc = 1;
    // Before a printer exists, the attribute goes to the current object of the last find; with
    // neither, rc stays 1.
    XnObject* target = printer != nullptr ? static_cast<XnObject*>(printer) : currentObject;
    if (target != nullptr) {
        // Under the test seam the result is XN_ATTRIBUTE_STORAGE_FAILED and the object is not
        // touched. Any nonzero result sets memoryFailed, which later stops the job query before it
        // asks anything.
        rc = allocationFails("QueryManager.attribute") ? XN_ATTRIBUTE_STORAGE_FAILED
                                                       : target->setUniqueAttribute(attribute);
        // The object holds an attribute only when it could store it.
        if (rc != 0)
            memoryFailed = true;
    }
    writeResult(trace, "result=", rc);
    return rc;
}

int QueryManager::pageToAsk() const
{
    if (!queried)
        return 1;
    // After the first query, the cursor is the page asked for, except that a cursor still at 1
    // asks for page 2. For example, the first query asks page 1, a second query before any
    // deleteObject asks page 2, and after five deleteObject calls the cursor is 6 and page 6 is
    // asked.
    return cursor == 1 ? 2 : cursor;
}

void QueryManager::endAfterFailure(int rc)
{
    // Deleting the held client ends the unfinished sequence, so notFinishedYet answers 0 and no
    // later page continues it.
    if (rc != 0 && continuation != nullptr) {
        delete static_cast<XnClient*>(continuation);
        continuation = nullptr;
    }
}

void QueryManager::refillDocument()
{
    // The document at documentIndex is taken into the one shared document object that getDocument
    // hands out. With no current job, the document keeps its last content.
    if (currentJob != nullptr && document != nullptr)
        currentJob->takeNthDocument(documentIndex, *document);
}

int QueryManager::queryJobsAndDocuments(Str& message)
{
    CTrace trace("QueryManager::queryJobsAndDocuments()", "QMQJ");
    trace.entry();
    // The flag is set before the checks, so jobsQueried answers 1 even when the query returns 1
    // without asking.
    jobsFlag = 1;
    if (printer == nullptr || jobs == nullptr) {
        if (trace.logs(CTrace::LOG_VARIABLES)) {
            trace.writeValue("printer=", printer ? "set" : "none");
            trace.writeValue("jobs=", jobs ? "set" : "none");
        }
        return 1;
    }
    // The printer may lack an attribute that could not be set on it: nothing is asked of it.
    if (memoryFailed)
        return 1;
    // previous holds the total before this page, so moreObjectsReceived can tell whether this page
    // raised it.
    previous = total;
    const int pageNumber = pageToAsk();
    queried = true;
    // On the record road, the names to keep come from the printer's REQUESTED attribute.
    if (asRecords) {
        AttributeString requested;
        printer->getAttribute(Str(REQUESTED), requested);
        bool named = true;
        try {
            // A throw here is only noted, so the page is still cleared and the indexes reset
            // before 1 is returned.
            page.setRequested(requested);
        } catch (const std::bad_alloc&) {
            named = false;
        } catch (const std::length_error&) {
            named = false;
        }
        // Clearing before the query keeps the getters from answering out of the previous page,
        // even when this query fails.
        page.clear();
        recordsRead = true;
        recordIndex = 1;
        documentIndex = 1;
        if (!named) {
            memoryFailed = true;
            return 1;
        }
        // The library passes each reply text to readRecords. A memory failure there answers 0 and
        // sets outOfMemory instead of throwing into the library's query.
        const int rc = printer->queryJobPages([this](const Str& text) { return readRecords(text); },
                                              pageNumber, total, pageSize, continuation, message);
        endAfterFailure(rc);
        writeResult(trace, "rc=", rc);
        return rc;
    }
    const int rc =
        printer->queryJobsAndDocuments(*jobs, pageNumber, total, pageSize, continuation, message);
    endAfterFailure(rc);
    // currentJob is cleared first, so only a job the storage gives back as its first element
    // becomes current, along with its first document.
    currentJob = nullptr;
    jobs->getNthElem(1, currentJob);
    documentIndex = 1;
    refillDocument();
    writeResult(trace, "rc=", rc);
    return rc;
}

int QueryManager::readRecords(const Str& text)
{
    // The reader's containers throw when memory runs out; the library's query above does not
    // expect that.
    try {
        return page.read(text);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // A page read only in part is dropped whole, so the getters never hand out half a page. The
    // reader then answers 0, as for a text with no jobs.
    page.clear();
    memoryFailed = true;
    return 0;
}

int QueryManager::findPage(const Str& classOid, Str& message, const char* function, const char* tag,
                           const PageFinder& find)
{
    CTrace trace(function, tag);
    trace.entry();
    // The object storage is made once and reused by later pages. Its absence answers 2, the finds'
    // memory-failure result.
    if (objects == nullptr && !allocationFails())
        objects = new (std::nothrow) SimpleStorage<XnObject*>(10, 10);
    if (objects == nullptr) {
        trace.comment("Out of Memory ! !");
        memoryFailed = true;
        return 2;
    }
    previous = total;
    const int page = pageToAsk();
    queried = true;
    // A find always takes the library road, so the getters turn back from records to library
    // objects.
    recordsRead = false;
    int rc = find(*objects, page, message);
    endAfterFailure(rc);
    // A failure in postFindObjects turns only a successful find into 2; a find that already failed
    // keeps its own result.
    if (postFindObjects(classOid) != 0 && rc == 0)
        rc = 2;
    writeResult(trace, "rc=", rc);
    return rc;
}

int QueryManager::findObjects(const Str& classOid, const Str& binding,
                              const SimpleList<AttributeString>& more,
                              const AttributeString& requested, const AttributeString& filter,
                              Str& message, unsigned char now)
{
    // The lambda captures by reference, so the find writes this manager's total and continuation
    // directly. findPage calls it before returning, while the arguments are still alive.
    return findPage(classOid, message, "QueryManager::findObjects(1)", "QMF1",
                    [&](SimpleStorage<XnObject*>& out, int page, Str& m) {
                        return XnObject::findObjects(classOid, binding, filter, more, requested,
                                                     out, page, total, pageSize, continuation, m,
                                                     now);
                    });
}

int QueryManager::findObjects(const Str& classOid, const SimpleList<Str>& names,
                              const SimpleList<AttributeString>& more,
                              const AttributeString& requested, const AttributeString& filter,
                              Str& message, unsigned char now)
{
    return findPage(classOid, message, "QueryManager::findObjects(2)", "QMF2",
                    [&](SimpleStorage<XnObject*>& out, int page, Str& m) {
                        return XnObject::findObjects(classOid, names, filter, more, requested, out,
                                                     page, total, pageSize, continuation, m, now);
                    });
}

int QueryManager::postFindObjects(const Str& classOid)
{
    CTrace trace("QueryManager::postFindObjects()", "QMPF");
    trace.entry();
    // Only a find of XnJob::CLASS_OID sets jobsFlag to 1 and moves the page into the job storage.
    // Any other class leaves the page in the object storage, with its first object current.
    jobsFlag = classOid == XnJob::CLASS_OID ? 1 : 0;
    if (!jobsFlag) {
        currentObject = nullptr;
        objects->getNthElem(1, currentObject);
        writeResult(trace, "result=", 0);
        return 0;
    }
    // The found objects stay in the object storage, whose elements the destructor deletes.
    if (!makeJobParts()) {
        trace.comment("Out of memory!");
        // The page's objects are still the object storage's; the destructor deletes them.
        dropJobParts();
        writeResult(trace, "result=", 1);
        return 1;
    }
    int rc = 0;
    // Found objects move to the job storage in page order. The object storage keeps its pointers
    // until it is deleted below.
    for (int i = 1; i <= objects->getNumElems(); ++i) {
        XnObject* object = nullptr;
        objects->getNthElem(i, object);
        // A find of the job class makes jobs only.
        if (allocationFails() || jobs->add(static_cast<XnJob*>(object)) != 0) {
            trace.comment("Out of memory!");
            memoryFailed = true;
            // The jobs before it are the job storage's now; this one and the rest go here.
            for (int rest = i; rest <= objects->getNumElems(); ++rest) {
                XnObject* left = nullptr;
                if (objects->getNthElem(rest, left) == 0)
                    delete left;
            }
            rc = 1;
            break;
        }
    }
    // Whatever was moved, the first job becomes current with its first document, as after a job
    // query.
    currentJob = nullptr;
    jobs->getNthElem(1, currentJob);
    documentIndex = 1;
    refillDocument();
    // Only the storage is deleted, not its elements: those now belong to the job storage or were
    // deleted above. A later find makes a new storage.
    delete objects;
    objects = nullptr;
    currentObject = nullptr;
    writeResult(trace, "result=", rc);
    return rc;
}

unsigned char QueryManager::firstQuery() const
{
    CTrace trace("QueryManager::firstQuery()", "QMFQ");
    return traced(trace, cursor == 1 ? 1 : 0);
}

unsigned char QueryManager::moreObjectsReceived() const
{
    CTrace trace("QueryManager::moreObjectsReceived()", "QMMO");
    return traced(trace, total > previous ? 1 : 0);
}

unsigned char QueryManager::notFinishedYet() const
{
    CTrace trace("QueryManager::notFinishedYet()", "QMNF");
    return traced(trace, continuation != nullptr ? 1 : 0);
}

unsigned char QueryManager::haveObjects() const
{
    CTrace trace("QueryManager::haveObjects()", "QMHO");
    // An object remains while recordIndex has not passed the page's job count. With 3 jobs,
    // indexes 1 to 3 answer 1 and index 4 answers 0.
    if (recordsRead)
        return traced(trace, recordIndex <= page.jobCount() ? 1 : 0);
    return traced(trace, (jobs != nullptr && jobs->getNumElems() > 0) ||
                                 (objects != nullptr && objects->getNumElems() > 0)
                             ? 1
                             : 0);
}

unsigned char QueryManager::haveDocuments() const
{
    CTrace trace("QueryManager::haveDocuments()", "QMHD");
    if (recordsRead) {
        const JobPage::Job* job = page.job(recordIndex);
        return traced(trace,
                      job && static_cast<std::size_t>(documentIndex) <= job->documentCount ? 1 : 0);
    }
    return traced(trace,
                  currentJob != nullptr && documentIndex <= currentJob->getNumDocuments() ? 1 : 0);
}

unsigned char QueryManager::jobsQueried() const
{
    CTrace trace("QueryManager::jobsQueried()", "QMJQ");
    return traced(trace, jobsFlag);
}

XnObject* QueryManager::getObject() const
{
    CTrace trace("QueryManager::getObject()", "QMGO");
    // The record road has no library object to give; callers use objectRecord and documentRecord
    // instead.
    if (recordsRead)
        return traced(trace, static_cast<XnObject*>(nullptr));
    return traced(trace, jobsFlag ? currentJob : currentObject);
}

XnDocument* QueryManager::getDocument() const
{
    CTrace trace("QueryManager::getDocument()", "QMGD");
    if (recordsRead)
        return traced(trace, static_cast<XnDocument*>(nullptr));
    return traced(trace, document);
}

const JobPage::Object* QueryManager::objectRecord() const
{
    const JobPage::Job* job = recordsRead ? page.job(recordIndex) : nullptr;
    return job ? &job->own : nullptr;
}

const JobPage::Object* QueryManager::documentRecord() const
{
    const JobPage::Job* job = recordsRead ? page.job(recordIndex) : nullptr;
    return job ? page.document(*job, documentIndex) : nullptr;
}

Str QueryManager::firstValueOf(const XnObject* object, int n)
{
    const AttributeString* attribute = object ? object->attributeAt(n) : nullptr;
    const Str* value = attribute ? attribute->valueAt(1) : nullptr;
    return value ? *value : Str();
}

Str QueryManager::getAssociatedServer() const
{
    CTrace trace("QueryManager::getAssociatedServer()", "QMGS");
    // A record for the current job takes precedence; otherwise the library object of the current
    // query kind answers.
    if (const JobPage::Object* record = objectRecord())
        return traced(trace, Str(page.firstValue(*record, 1)));
    return traced(trace, firstValueOf(jobsFlag ? currentJob : currentObject, 1));
}

Str QueryManager::getObjectName() const
{
    CTrace trace("QueryManager::getObjectName()", "QMGN");
    if (const JobPage::Object* record = objectRecord())
        return traced(trace, Str(page.firstValue(*record, 2)));
    // Unlike getAssociatedServer, a job query with no current job falls back to currentObject
    // here.
    const XnObject* object = jobsFlag && currentJob ? currentJob : currentObject;
    return traced(trace, firstValueOf(object, 2));
}

int QueryManager::totalObjects() const
{
    CTrace trace("QueryManager::totalObjects()", "QMTO");
    return traced(trace, total);
}

int QueryManager::previousTotal() const
{
    CTrace trace("QueryManager::previousTotal()", "QMPT");
    return traced(trace, previous);
}

int QueryManager::currentObjectIndex() const
{
    CTrace trace("QueryManager::currentObjectIndex()", "QMCO");
    return traced(trace, cursor);
}

void QueryManager::deleteObject()
{
    CTrace trace("QueryManager::deleteObject()", "QMDO");
    trace.entry();
    // Records are not freed one by one: advancing recordIndex moves on to the next job's record,
    // whose documents start again at 1.
    if (recordsRead) {
        ++recordIndex;
        documentIndex = 1;
    } else if (jobsFlag) {
        // The current job is the job storage's first element. After it is deleted, that element is
        // removed and the next one moves up to become current.
        delete currentJob;
        currentJob = nullptr;
        if (jobs != nullptr && jobs->getNumElems() > 0) {
            jobs->deleteElem(1);
            jobs->getNthElem(1, currentJob);
        }
        documentIndex = 1;
        refillDocument();
    } else {
        delete currentObject;
        currentObject = nullptr;
        if (objects != nullptr && objects->getNumElems() > 0) {
            objects->deleteElem(1);
            objects->getNthElem(1, currentObject);
        }
    }
    // The cursor counts each object handed out on both roads, and pageToAsk takes the next page
    // from it.
    ++cursor;
}

void QueryManager::deleteDocument()
{
    CTrace trace("QueryManager::deleteDocument()", "QMDD");
    trace.entry();
    // A current job record means the record road. Its documents are tracked only by documentIndex,
    // which haveDocuments checks against the record's document count.
    if (objectRecord() != nullptr) {
        ++documentIndex;
    } else if (currentJob != nullptr) {
        ++documentIndex;
        refillDocument();
    }
}
