/*
 * Makes, shows and finds jobs in the shared object set. add builds a job with its number, name,
 * originator, owner, printer and state, lays the caller's attributes over it, then appends each
 * document through addDocument before handing the job to the set. listing turns a job and its
 * documents into list-reply text, while findJob, refusal and printerExists look objects up by
 * class, container and name. moveToPrinter changes a job's container and printer attribute and
 * puts it last in the set.
 */
#include "JobStore.h"

#include "SimIdentifiers.h"

using xnsim::AttributeText;
using xnsim::ServerObject;
using xnsim::ServerObjects;

namespace
{

using namespace xnsim::ids;

std::string jobClass()
{
    return ServerObjects::classOid("id-oc-job");
}

} // namespace

const char* const JobStore::OPEN = "pre-processing";
const char* const JobStore::PENDING = "pending";
const char* const JobStore::HELD = "held";
const char* const JobStore::CANCELLED = "cancelled";

const ServerObject& JobStore::add(ServerObjects& objects, const std::string& printer,
                                  const std::string& originator,
                                  const std::vector<AttributeText>& attributes,
                                  const std::vector<Document>& documents, const char* state)
{
    ServerObject job;
    job.cls = jobClass();
    job.container = printer;
    // The number is one past the highest job number anywhere in the set, so if jobs 3 and 7 exist
    // the new job is "8", whichever printer it is on.
    job.name = std::to_string(objects.highestJobNumber() + 1);
    job.setValue(JOB_ID, job.name);
    if (!documents.empty()) {
        const std::string& first = documents.front().file;
        // With no '/' in the file, find_last_of gives npos and npos + 1 wraps to 0, so the whole
        // name is kept: "/tmp/a.ps" and "a.ps" both give "a.ps".
        job.setValue(JOB_NAME, first.substr(first.find_last_of('/') + 1));
    }
    job.setValue(JOB_ORIGINATOR, originator);
    job.setValue(JOB_OWNER, originator);
    // Applied after the defaults, so given attributes can replace the name, originator and owner;
    // the printer is set again afterwards, so the printer argument always wins.
    for (const AttributeText& attribute : attributes)
        job.apply(attribute);
    job.setValue(JOB_PRINTER, printer);
    // A job sent with hold set, or in the held state, waits, held, until it is released.
    const bool held = state == PENDING &&
                      (job.firstValue(JOB_HOLD) == TRUE_VALUE || job.firstValue(JOB_STATE) == HELD);
    job.setValue(JOB_STATE, held ? HELD : state);
    for (const Document& document : documents)
        addDocument(job, document);
    return objects.add(std::move(job));
}

ServerObject& JobStore::addDocument(ServerObject& job, const Document& document)
{
    ServerObject made;
    made.cls = ServerObjects::classOid("id-oc-document");
    // Numbered by count, from 1: a job that already has two documents gets "3".
    made.name = std::to_string(job.documents.size() + 1);
    made.setValue(DOCUMENT_NUMBER, made.name);
    made.setValue(DOCUMENT_FILE, document.file);
    for (const AttributeText& attribute : document.attributes) {
        // A document's attributes may not set the job's printer attribute; all others are applied
        // in order.
        if (attribute.name != JOB_PRINTER)
            made.apply(attribute);
    }
    job.documents.push_back(std::move(made));
    // The reference points into job.documents, so a later append to the same job may invalidate
    // it.
    return job.documents.back();
}

std::string JobStore::listing(const ServerObject& job, const std::vector<std::string>& requested)
{
    // For printer "p1" and job 4 the name line is "p1:4" and its documents follow as "p1:4.1",
    // "p1:4.2".
    const std::string name = job.container + ":" + job.name;
    std::string out = name + "\n" + ServerObjects::attributeLines(job, requested);
    for (const ServerObject& document : job.documents)
        out +=
            name + "." + document.name + "\n" + ServerObjects::attributeLines(document, requested);
    return out;
}

const ServerObject* JobStore::findJob(const ServerObjects& objects, const std::string& container,
                                      const std::string& name)
{
    return objects.lookup(jobClass(), container, name);
}

std::string JobStore::refusal(const ServerObjects& objects, const std::string& printer)
{
    const ServerObject* found =
        objects.lookup(ServerObjects::classOid("id-oc-printer"), "", printer);
    // Printers are looked up with an empty container.
    if (!found)
        return "5010-002 Printer " + printer + " not found.\n";
    // Only the exact value "false" refuses; a missing enabled attribute counts as accepting.
    return found->firstValue(ENABLED) == "false"
               ? "5010-613 Printer " + printer + " is not accepting jobs.\n"
               : std::string();
}

bool JobStore::printerExists(const ServerObjects& objects, const std::string& name)
{
    return objects.lookup(ServerObjects::classOid("id-oc-printer"), "", name) != nullptr;
}

void JobStore::moveToPrinter(ServerObjects& objects, const ServerObject& job,
                             const std::string& printer)
{
    // moveToEnd comes last, so the moved job lists after every job already on that printer.
    objects.setContainer(job, printer);
    objects.edit(job).setValue(JOB_PRINTER, printer);
    objects.moveToEnd(job);
}
