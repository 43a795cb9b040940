// The state of one object query that the server answers page by page, for the Java object
// search: it runs a find of one class on one binding or on named objects, or the job query of
// one printer, one page per call, and hands the results out one object (and, for jobs, one
// document) at a time. It owns the objects of the current page until the caller deletes them.
// One manager serves one Java search call.
#pragma once

#include <cstdint>
#include <functional>

#include "AttributeString.h"
#include "JobPage.h"
#include "SimpleList.h"
#include "SimpleStorage.h"
#include "Str.h"

class XnDocument;
class XnJob;
class XnObject;
class XnPrinter;

class QueryManager
{
public:
    QueryManager();
    ~QueryManager();
    QueryManager(const QueryManager&) = delete;
    QueryManager& operator=(const QueryManager&) = delete;

    // The printer whose jobs queryJobsAndDocuments asks for: 0, or 1 when out of memory.
    int setPrinterName(const Str& name);
    // On the printer when there is one, else on the current object; 1 with neither.
    int setUniqueAttribute(const AttributeString& attribute);

    // One page each: the query's result (the job query 1, sending nothing, without
    // setPrinterName or once memory ran out; the finds 2 when out of memory).
    int queryJobsAndDocuments(Str& message);
    int findObjects(const Str& classOid, const Str& binding,
                    const SimpleList<AttributeString>& more, const AttributeString& requested,
                    const AttributeString& filter, Str& message, unsigned char now);
    int findObjects(const Str& classOid, const SimpleList<Str>& names,
                    const SimpleList<AttributeString>& more, const AttributeString& requested,
                    const AttributeString& filter, Str& message, unsigned char now);

    unsigned char firstQuery() const;
    unsigned char moreObjectsReceived() const;
    unsigned char notFinishedYet() const;
    unsigned char haveObjects() const;
    unsigned char haveDocuments() const;
    unsigned char jobsQueried() const;

    XnObject* getObject() const;
    // The current job's current document, taken over from the job (whose document is left
    // without attributes): the job is the manager's own and goes with deleteObject.
    XnDocument* getDocument() const;
    // The first value of attribute 1 (2 for the name) of the current job or object.
    Str getAssociatedServer() const;
    Str getObjectName() const;
    int totalObjects() const;
    int previousTotal() const;
    int currentObjectIndex() const;

    // Drops the current object (job) and moves on to the next; the cursor moves by one.
    void deleteObject();
    // Moves on to the current job's next document.
    void deleteDocument();

    // True once memory ran out for the manager (its results say 1 or 2, or a page of records
    // could not be read whole): what it hands out is not all the server sent.
    bool outOfMemory() const { return memoryFailed; }

    // The process-wide page size ("CHUNKSIZE", else 100), read by the first manager.
    static unsigned int pageSizeSetting();

    // From here on the job query reads each page's text into plain records rather than into
    // library jobs and documents, for a caller that hands each job on at once. The getters
    // answer from the records then, but getObject and getDocument, which have no library
    // object to give: objectRecord and documentRecord give the records.
    void readJobsAsRecords() { asRecords = true; }
    const JobPage& records() const { return page; }
    const JobPage::Object* objectRecord() const;
    const JobPage::Object* documentRecord() const;
    // Bytes of reply text the record road has read.
    std::uint64_t textRead() const { return page.textRead(); }

private:
    using PageFinder = std::function<int(SimpleStorage<XnObject*>& out, int page, Str& message)>;
    // One page of a find into the object storage, sorted by postFindObjects.
    int findPage(const Str& classOid, Str& message, const char* function, const char* tag,
                 const PageFinder& find);
    int postFindObjects(const Str& classOid);
    // The page number to ask for: 1 only for the first query of this manager, so that a
    // query that delivered nothing never starts the sequence over.
    int pageToAsk() const;
    // After a failed query no page may follow: its connection goes.
    void endAfterFailure(int rc);
    void refillDocument();
    // One page's text into the records; 0 jobs, and outOfMemory, when memory ran out.
    int readRecords(const Str& text);
    bool makeJobParts();
    void dropJobParts();
    static Str firstValueOf(const XnObject* object, int n);

    XnObject* currentObject;
    XnJob* currentJob;
    XnDocument* document;
    SimpleStorage<XnObject*>* objects;
    SimpleStorage<XnJob*>* jobs;
    XnPrinter* printer;
    int cursor;
    int total;
    int previous;
    int pageSize;
    void* continuation;
    unsigned char jobsFlag;
    int documentIndex;
    bool queried;
    bool asRecords = false;
    bool memoryFailed = false;
    bool recordsRead = false; // the current page is the record road's
    JobPage page;
    int recordIndex = 1; // 1-based within the page: the current job's record

    static inline unsigned int chunkSetting = 0;
};
