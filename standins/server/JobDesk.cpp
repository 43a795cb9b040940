/*
 * Handles print-job requests over the shared object set. These include submitting a job, adding a
 * document, querying a printer's jobs, and job control: close, reorder, resubmit, cancel and set.
 * Work on the objects happens under lock, inside an ObservedChanges scope that reports the changes
 * for the request code. File content is fetched from the client with the lock released, so the
 * printer or job is checked before the fetch and looked up again after it. Each outcome is written
 * to the recorder.
 */
#include "JobDesk.h"

#include <algorithm>
#include <cstdlib>

#include "JobStore.h"
#include "ObjectObserver.h"
#include "ServerSession.h"
#include "SimFilter.h"
#include "SimIdentifiers.h"
#include "XnObject.h"
#include "SimRecorder.h"

using xnsim::AttributeText;
using xnsim::Reply;
using xnsim::Request;
using xnsim::ServerObject;
using xnsim::ServerObjects;

namespace
{

using namespace xnsim::ids;

// A job attribute naming an extra file that the client is asked for after the documents.
const char* const ATTRIBUTE_FILE = "1.3.57.0.4.3.3.999.10";

// The read codes given to requestFile; the as-is code is used for streamed documents.
const int READ_FILE = 3;
const int READ_FILE_AS_IS = 4;

// Strips one matching pair of quotes: "lp0" with its quotes becomes lp0. Mismatched quotes, such
// as a double quote closed by a single one, or text shorter than two characters stay as they are.
std::string unquoted(std::string text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// The object attributes of the "zx" lines (identity and request attributes left out); false
// with error text when a line is not attribute text.
bool lineAttributes(const std::string& line, std::vector<AttributeText>& out, Reply& reply)
{
    std::vector<AttributeText> parsed;
    std::string error;
    // A line that fails to parse fills reply.error, and the caller sends that reply at once.
    if (!xnsim::parseAttributeText(line, parsed, error)) {
        reply.error = "5010-011 Invalid attribute text: " + error + ".\n";
        return false;
    }
    for (AttributeText& a : parsed) {
        // Request attributes are dropped, so only attributes that describe the object remain.
        if (!ServerObjects::isRequestAttribute(a.name))
            out.push_back(std::move(a));
    }
    return true;
}

// Gives the first value of the first attribute with that name and values, or empty when there is
// none.
std::string valueOf(const std::vector<AttributeText>& attributes, const std::string& name)
{
    for (const AttributeText& a : attributes) {
        if (a.name == name && !a.values.empty())
            return a.values[0];
    }
    return {};
}

// Applied in order, so a name given twice ends with its later value, as far as apply replaces
// values.
void applyAll(ServerObject& object, const std::vector<AttributeText>& attributes)
{
    for (const AttributeText& a : attributes)
        object.apply(a);
}

} // namespace

JobDesk::JobDesk(ServerObjects& objects, std::mutex& lock, SimRecorder& recorder)
    : objects(objects), lock(lock), recorder(recorder)
{
}

bool JobDesk::handle(const SimRequest& request, ServerSession& session)
{
    // A copy, because a job query's text is adjusted before parsing.
    std::string text = request.text;
    // A job query ends with its "zp" line, which has no line feed of its own.
    if (request.command == XnObject::XN_Q) {
        // A trailing NUL is dropped and a line feed added, so the parser sees the "zp" line as
        // complete.
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (!text.empty() && text.back() != '\n')
            text += '\n';
    }
    Request parsed;
    std::string error;
    // Text that does not parse is left to the handlers after this one.
    if (!xnsim::parseRequest(text, parsed, error))
        return false;
    switch (parsed.code) {
    case XnObject::XN_PR:
        submit(parsed, session, false);
        return true;
    case XnObject::XN_PR_CREATE:
        submit(parsed, session, true);
        return true;
    case XnObject::XN_ADD:
        addDocument(parsed, session);
        return true;
    case XnObject::XN_Q:
        query(parsed, session);
        return true;
    default:
        break;
    }
    Reply reply;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Changes made by control are reported when this scope ends. If control returns false, the
        // request is not a job control request and goes on to later handlers.
        xnsim::ObservedChanges changes(objects, parsed.code);
        if (!control(parsed, reply))
            return false;
    }
    // A cancelled job is told of as cancelled, then leaves its printer's list.
    if (parsed.code == XnObject::XN_DELETE) {
        std::lock_guard<std::mutex> guard(lock);
        // A second locked scope after control: the last "zO" line names the job.
        xnsim::ObservedChanges changes(objects, parsed.code);
        const ServerObject* cancelled =
            job(parsed.values('O').empty() ? "" : parsed.values('O').back());
        // Removed only if it is now cancelled; a job that was not found is skipped.
        if (cancelled && cancelled->firstValue(JOB_STATE) == JobStore::CANCELLED)
            objects.remove(cancelled);
    }
    // The reply goes out after both locks are released.
    session.sendReply(reply);
    return true;
}

const ServerObject* JobDesk::job(const std::string& objectLine) const
{
    std::string container, name;
    // The object line is split into container and name before the job lookup.
    ServerObjects::splitObjectName(objectLine, container, name);
    return JobStore::findJob(objects, container, name);
}

void JobDesk::submit(const Request& request, ServerSession& session, bool open)
{
    // The job's attribute lines come first, then each document's lines and its "zO" file name;
    // the lines before the first file name are taken as the job's.
    std::vector<AttributeText> jobAttributes, pending;
    std::vector<JobStore::Document> documents;
    Reply reply;
    // Trace: x A, x B, O f1, x C, O f2, x D gives the job A, B and D. f1 gets no attributes and f2
    // gets C.
    for (const auto& [key, value] : request.lines) {
        // A bad attribute line ends the submission with an error before anything is fetched or
        // made.
        if (key == 'x' && !lineAttributes(value, pending, reply))
            return session.sendReply(reply);
        if (key != 'O')
            continue;
        if (documents.empty())
            jobAttributes.swap(pending);
        documents.push_back({value, {}});
        documents.back().attributes.swap(pending);
    }
    // Lines after the last file name are added to the job's own attributes.
    jobAttributes.insert(jobAttributes.end(), pending.begin(), pending.end());

    const std::string printer = unquoted(valueOf(jobAttributes, JOB_PRINTER));
    {
        std::lock_guard<std::mutex> guard(lock);
        // refusal's text, when not empty, turns the job away; an empty error lets it through.
        if (printer.empty())
            reply.error = "5010-010 The job names no printer.\n";
        else
            reply.error = JobStore::refusal(objects, printer);
    }
    if (!reply.error.empty())
        return session.sendReply(reply);

    // The content travels outside the lock: other connections go on meanwhile. A job's
    // attribute file, named by the client, is read after its documents.
    for (const JobStore::Document& document : documents) {
        // If a file cannot be fetched, the method returns without a reply and makes no job.
        if (!session.requestFile(READ_FILE, document.file, true))
            return;
    }
    const std::string attributeFile = unquoted(valueOf(jobAttributes, ATTRIBUTE_FILE));
    // Only fetched when the job names one, and only after every document has arrived.
    if (!attributeFile.empty() && !session.requestFile(READ_FILE, attributeFile, true))
        return;

    {
        std::lock_guard<std::mutex> guard(lock);
        xnsim::ObservedChanges changes(objects, request.code);
        // An open submission creates the job OPEN, while an ordinary one creates it PENDING.
        const ServerObject& made =
            JobStore::add(objects, printer, unquoted(request.value('I')), jobAttributes, documents,
                          open ? JobStore::OPEN : JobStore::PENDING);
        recorder.log("job " + made.name + " printer=" + printer + " documents=" +
                     std::to_string(documents.size()) + " state=" + made.firstValue(JOB_STATE));
        // The reply names the job by JOB_ID; an open submission repeats the name under
        // JOB_CREATED_ID.
        reply.out = std::string(JOB_ID) + " = " + xnsim::quoteValue(made.name) + "\n";
        if (open)
            reply.out += std::string(JOB_CREATED_ID) + " = " + xnsim::quoteValue(made.name) + "\n";
    }
    session.sendReply(reply);
}

void JobDesk::addDocument(const Request& request, ServerSession& session)
{
    Reply reply;
    std::vector<AttributeText> attributes;
    // All "zx" lines belong to the one document; "zO" here names a job, not a file.
    for (const auto& [key, value] : request.lines) {
        if (key == 'x' && !lineAttributes(value, attributes, reply))
            return session.sendReply(reply);
    }
    const std::string printer = unquoted(valueOf(attributes, JOB_PRINTER));
    const std::string file = request.value('f');
    const std::string jobLine = request.value('O');
    {
        std::lock_guard<std::mutex> guard(lock);
        // Checked in order: a document must be named, a named job must exist, and with no job the
        // printer must accept one.
        if (file.empty())
            reply.error = "5010-012 The request names no document.\n";
        else if (!jobLine.empty() && !job(jobLine))
            reply.error = "5010-002 Job " + jobLine + " not found.\n";
        else if (jobLine.empty())
            reply.error = JobStore::refusal(objects, printer);
    }
    if (!reply.error.empty())
        return session.sendReply(reply);

    // Each ANNOUNCED attribute gets one "resource accepted" output before the file is asked for.
    // Two announcements give two outputs.
    const long announced =
        std::count_if(attributes.begin(), attributes.end(),
                      [](const AttributeText& a) { return a.name == ANNOUNCED; });
    for (long i = 0; i < announced; ++i) {
        if (!session.sendOutput("resource accepted\n"))
            return;
    }
    // A streamed document (its request carries the "zS" line) comes in data blocks, which the
    // client sends for a file asked for by its name as it stands.
    if (!session.requestFile(request.has('S') ? READ_FILE_AS_IS : READ_FILE, file, true))
        return;

    {
        std::lock_guard<std::mutex> guard(lock);
        xnsim::ObservedChanges changes(objects, request.code);
        // The job is looked up again because it may have gone while the lock was released for the
        // fetch.
        const ServerObject* target = jobLine.empty() ? nullptr : job(jobLine);
        if (!jobLine.empty() && !target) {
            reply.error = "5010-002 Job " + jobLine + " not found.\n";
        } else {
            // A document streamed without a job makes one.
            if (!target)
                target = &JobStore::add(objects, printer, unquoted(request.value('I')), {}, {},
                                        JobStore::PENDING);
            const ServerObject& document =
                JobStore::addDocument(objects.edit(*target), {file, attributes});
            recorder.log("document " + target->name + "." + document.name + " file=" + file);
            reply.out = std::string(JOB_ID) + " = " + xnsim::quoteValue(target->name) + "\n" +
                        DOCUMENT_NUMBER + " = " + xnsim::quoteValue(document.name) + "\n";
        }
    }
    session.sendReply(reply);
}

void JobDesk::query(const Request& request, ServerSession& session)
{
    // The printer comes from the "zp" line, kept as it stands.
    const std::string printer = request.value('p');
    AttributeText requested;
    request.attribute(REQUESTED, requested);
    AttributeText filterText;
    xnsim::SimFilter filter;
    std::string error;
    // With no filter attribute, the default-constructed filter is used.
    if (request.attribute(FILTER, filterText) && !filterText.values.empty() &&
        !filter.parse(filterText.values[0], error)) {
        Reply refused;
        refused.error = "5010-014 Invalid filter: " + error + ".\n";
        return session.sendReply(refused);
    }
    int pageSize = 0;
    const std::string chunk = request.value('V');
    // 10 is the length of "CHUNKSIZE=". Text that is not a number gives 0, and a negative size is
    // raised to 0 below, which asks for one reply.
    if (chunk.rfind("CHUNKSIZE=", 0) == 0)
        pageSize = std::atoi(chunk.c_str() + 10);

    Reply reply;
    std::vector<std::string> entries;
    {
        std::lock_guard<std::mutex> guard(lock);
        // An unknown printer yields an error reply, but the query is still logged with zero jobs.
        if (!JobStore::printerExists(objects, printer)) {
            reply.error = "5010-002 Printer " + printer + " not found.\n";
        } else {
            // Every job in the printer's container is taken, in the order select returns them, and
            // the filter then narrows them.
            for (const ServerObject* o : objects.select(JOB, printer, "")) {
                auto values = [o](const std::string& name) {
                    const AttributeText* held = o->find(name);
                    return held ? held->values : std::vector<std::string>();
                };
                if (filter.matches(values))
                    entries.push_back(JobStore::listing(*o, requested.values));
            }
        }
    }
    recorder.log("query printer=" + printer + " jobs=" + std::to_string(entries.size()) +
                 " page=" + std::to_string(pageSize));
    if (!reply.error.empty())
        return session.sendReply(reply);
    // Whole, or with a page size the announcement and then the pages: the client reads one
    // message per call.
    session.sendListing(entries, static_cast<std::size_t>(std::max(pageSize, 0)),
                        "TOTAL_OBJECTS=" + std::to_string(entries.size()));
}

bool JobDesk::control(const Request& request, Reply& reply)
{
    // Cancel and set are job control only for the job class, while close, reorder and resubmit are
    // taken for any class.
    const bool aboutJob = request.value('c') == JOB;
    const int code = request.code;
    if (!(code == XnObject::XN_CLOSE || code == XnObject::XN_REORDER ||
          code == XnObject::XN_RESUBMIT ||
          (aboutJob && (code == XnObject::XN_DELETE || code == XnObject::XN_SET))))
        return false;
    // Resubmission names the target printer first and the job last.
    const std::vector<std::string> named = request.values('O');
    // The last "zO" line is the job; with no line the empty name goes to the lookup.
    const std::string jobLine = named.empty() ? std::string() : named.back();
    const ServerObject* target = job(jobLine);
    // A missing job still counts as handled, and the error is the reply.
    if (!target) {
        reply.error = "5010-002 Job " + jobLine + " not found.\n";
        return true;
    }
    // Moves the job to the end of another printer's jobs.
    auto toPrinter = [&](const std::string& printer) {
        if (!JobStore::printerExists(objects, printer)) {
            reply.error = "5010-002 Printer " + printer + " not found.\n";
            return;
        }
        JobStore::moveToPrinter(objects, *target, printer);
    };

    switch (code) {
    case XnObject::XN_DELETE:
        // Only marked cancelled here; handle then removes it from the set.
        objects.edit(*target).setValue(JOB_STATE, JobStore::CANCELLED);
        break;
    case XnObject::XN_SET: {
        std::vector<AttributeText> attributes;
        for (const auto& [key, value] : request.lines) {
            // A bad line aborts the change before any attribute is applied.
            if (key == 'x' && !lineAttributes(value, attributes, reply))
                return true;
        }
        ServerObject& changed = objects.edit(*target);
        applyAll(changed, attributes);
        const std::string hold = changed.firstValue(JOB_HOLD);
        // State follows hold only when this request set hold and the job is not cancelled. Hold
        // true gives HELD, false gives PENDING, and a request without hold leaves the state.
        if (changed.firstValue(JOB_STATE) != JobStore::CANCELLED &&
            valueOf(attributes, JOB_HOLD) == hold) {
            if (hold == TRUE_VALUE)
                changed.setValue(JOB_STATE, JobStore::HELD);
            else if (hold == FALSE_VALUE)
                changed.setValue(JOB_STATE, JobStore::PENDING);
        }
        break;
    }
    case XnObject::XN_CLOSE:
        // Only an OPEN job becomes PENDING; any other state is left unchanged.
        if (target->firstValue(JOB_STATE) == JobStore::OPEN)
            objects.edit(*target).setValue(JOB_STATE, JobStore::PENDING);
        break;
    case XnObject::XN_RESUBMIT:
        // The printer is the first "zO" line and needs at least two; with one, the empty name goes
        // to printerExists.
        toPrinter(named.size() >= 2 ? named.front() : std::string());
        break;
    case XnObject::XN_REORDER: {
        char position = 0;
        std::string other;
        // The last position line wins: 'a' means after, 'b' before and 'p' printer. An 's' or a
        // 'u' finds no pivot and ends in the error below.
        for (const auto& [key, value] : request.lines) {
            if (key == 'a' || key == 'b' || key == 'p' || key == 's' || key == 'u') {
                position = key;
                other = value;
            }
        }
        if (position == 'p') {
            toPrinter(other);
            break;
        }
        const ServerObject* pivot = (position == 'a' || position == 'b') ? job(other) : nullptr;
        // A missing pivot, or a job placed against itself, is refused.
        if (!pivot || pivot == target) {
            reply.error = "5010-013 Cannot reorder job " + jobLine + " against " + other + ".\n";
            return true;
        }
        if (position == 'a')
            objects.moveAfter(*target, *pivot);
        else
            objects.moveBefore(*target, *pivot);
        break;
    }
    }
    // Found again for the log, since a move can change the job's container.
    const ServerObject* after = job(jobLine);
    recorder.log("control " + std::to_string(code) + " job=" + jobLine +
                 " printer=" + (after ? after->container : std::string()) +
                 " state=" + (after ? after->firstValue(JOB_STATE) : std::string()));
    return true;
}
