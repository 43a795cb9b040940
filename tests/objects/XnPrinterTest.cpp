// Printers against the server simulator: job queries whole, flattened and in pages, the reader
// of job lists, and the printer's own request lines.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "JobSimulator.h"
#include "ObjectItems.h"
#include "TempWorkspace.h"
#include "TraceCapture.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

// Attribute whose first value `Jobs::ids` reads to name each job, so a query's result can be
// compared to a list of expected ids.
const char* const JOB_ID = "1.0.10175.1.3.1.0";
// Page-count attribute; the tests read it to see which document's values ended up in a flattened
// job.
const char* const PAGES = "1.0.10175.1.3.1.107";
// Default requested list given to `createAttribute` by the fixture's `printer` helper: it asks for
// `JOB_ID`, the attribute later checked for "quarterly report", and `PAGES`, in that order.
const char* const REQUESTED_JOB_ATTRIBUTES =
    "1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 1.0.10175.1.3.1.1 1.0.10175.1.3.1.107";

// The "zx" line of an attribute the object holds, as the client writes it.
std::string zx(const XnObject& object, const char* name)
{
    // Reads the named attribute off the object and turns it into text, so a test can build the
    // exact line it expects in a request from what the object holds instead of writing the value's
    // format by hand.
    AttributeString held;
    object.getAttribute(Str(name), held);
    Str text;
    held.toString(text);
    return std::string("zx") + text.ptr();
}

// A job list whose jobs the test owns; deletes them at the end.
struct Jobs {
    // Holds raw job pointers that the queries under test allocate; cells are numbered from 1, as
    // every loop here uses.
    SimpleStorage<XnJob*> storage;
    // Every job still in the list is deleted when the helper goes out of scope, so each test frees
    // what its query allocated.
    ~Jobs() { clear(); }
    void clear()
    {
        // Each pointer is deleted before `clean` empties the cells, so after `clear` the list can
        // take the next paged call's jobs with nothing leaked.
        for (int i = 1; i <= storage.getNumElems(); ++i)
            delete at(i);
        storage.clean();
    }
    // `job` starts null, so the result is null unless `getNthElem` writes a pointer into it.
    XnJob* at(int n) const
    {
        XnJob* job = nullptr;
        storage.getNthElem(n, job);
        return job;
    }
    // Dereferences every cell, so each must hold a job; the ids come out in list order, one per
    // entry.
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (int i = 1; i <= storage.getNumElems(); ++i)
            out.push_back(firstValue(*at(i), JOB_ID));
        return out;
    }
};

// Each test gets its own simulator and a client file "doc.txt" for `submit`. `sim` is declared
// before `file` because `file`'s initializer calls `sim.clientFile`; members are built in
// declaration order.
class XnPrinterTest : public ::testing::Test
{
protected:
    // `ASSERT_TRUE` in `SetUp` stops the test before its body runs when the simulator does not
    // start.
    void SetUp() override { ASSERT_TRUE(sim.start()); }

    // Builds a printer with the given name, bound to "s1". A null `requested` skips
    // `createAttribute`, leaving the printer with no requested list. `EXPECT_EQ` is used because
    // gtest's `ASSERT` macros cannot appear in a function that returns a value.
    XnPrinter printer(const char* name, const char* requested = REQUESTED_JOB_ATTRIBUTES)
    {
        XnPrinter p;
        p.setObjectName(Str(name));
        p.setBindingName(Str("s1"));
        if (requested) {
            EXPECT_EQ(p.createAttribute(Str(requested)), 0);
        }
        return p;
    }

    // Submits one job naming `printerName` in attribute 1.0.10175.1.3.1.43, with one document that
    // refers to the fixture's file. It returns the id the job holds after `print`; the paged test
    // compares these ids to the order a query gives back.
    std::string submit(const char* printerName)
    {
        XnJob job;
        job.createAttribute(Str((std::string("1.0.10175.1.3.1.43 = ") + printerName).c_str()));
        XnDocument d;
        d.setObjectName(Str(file.c_str()));
        job.appendDocument(d);
        Str message;
        // A failed print is reported with the message, but the test goes on and gets whatever id
        // the job holds.
        EXPECT_EQ(job.print(message, 0), 0) << message.ptr();
        return firstValue(job, JOB_ID);
    }

    JobSimulator sim;
    std::string file = sim.clientFile("doc.txt", "content");
};

TEST_F(XnPrinterTest, QueryJobsGivesOneJobPerDocumentWithItsValuedAttributes)
{
    XnPrinter p1 = printer("p1");
    Jobs jobs;
    Str message;
    // `queryJobs` flattens the reply: a job with two documents becomes two entries in the list.
    ASSERT_EQ(p1.queryJobs(jobs.storage, message), 0) << message.ptr();
    // Job 1 has two documents (12 and 3 pages), job 2 one document without a page count.
    EXPECT_EQ(jobs.ids(), (std::vector<std::string>{"1", "1", "2"}));
    // Page counts come from the documents: the two entries of job 1 carry 12 and then 3. Job 2's
    // single document has no count, so `firstValue` gives empty text.
    EXPECT_EQ(firstValue(*jobs.at(1), PAGES), "12");
    EXPECT_EQ(firstValue(*jobs.at(2), PAGES), "3");
    EXPECT_EQ(firstValue(*jobs.at(3), PAGES), "");
    // A job-level value is copied into the entry made from the job's document.
    EXPECT_EQ(firstValue(*jobs.at(1), "1.0.10175.1.3.1.1"), "quarterly report");
    // Every flattened job, the first of a job's documents as the last, holds the job's
    // attributes and then the document's new ones, in one order, and no documents.
    auto names = [](const XnJob& job) {
        // Collects the attribute names in order, numbered from 1.
        std::vector<std::string> out;
        for (int i = 1; i <= job.getNumAttributes(); ++i) {
            AttributeString attribute;
            job.getNthAttribute(i, attribute);
            out.push_back(attribute.getName().ptr());
        }
        return out;
    };
    // Entries 1 and 2 both come from job 1, so equal name lists show its first and last document
    // give the same order.
    EXPECT_EQ(names(*jobs.at(1)), names(*jobs.at(2)));
    // Flattened entries carry no documents of their own.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(jobs.at(n)->getNumDocuments(), 0);

    // The printer is named by the last line alone and keeps its names and options.
    const std::vector<std::string> lines = operationLines(sim.lastRequest(12));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "zpp1");
    EXPECT_EQ(lines[lines.size() - 2], "zU");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("zO", 0), 0u) << line;
    // The query leaves the printer's own name, binding and requested list in place.
    EXPECT_STREQ(p1.getObjectName().ptr(), "p1");
    EXPECT_STREQ(p1.getBindingName().ptr(), "s1");
    EXPECT_NE(firstValue(p1, "1.3.57.0.4.3.3.999.7"), "<missing>");
}

// Each job's attributes in order, then its documents' count.
std::vector<std::string> dump(const Jobs& jobs)
{
    // One string per job, its `attributesOf` text plus its document count, so two lists can be
    // compared whole.
    std::vector<std::string> out;
    for (int n = 1; n <= jobs.storage.getNumElems(); ++n)
        out.push_back(attributesOf(*jobs.at(n)) + " documents " +
                      std::to_string(jobs.at(n)->getNumDocuments()));
    return out;
}

// The printer's own query flattens each job while the reply is read; a printer class with its
// own query runs that query first and flattens after. Both give the same list.
TEST(XnPrinterFlattening, BothRoadsGiveTheSameJobsAndAnOverriddenQueryIsUsed)
{
    // The inner block closes the `ofstream`, flushing objects.txt before the simulator reads it.
    TempWorkspace work;
    {
        std::ofstream out(work.path("objects.txt"));
        // Job 7 has three documents. The first has 5 pages and its own 1.0.10175.1.3.1.1 value,
        // the second has only its number, and the third has a two-valued attribute and 2 pages.
        // Job 8 has no documents; job 9 has one document of 4 pages.
        out << "object id-oc-printer p1 s1\n    1.0.10175.1.3.2.0 = p1\n    enabled = true\n"
               "    state = ready\n\n"
               "object id-oc-job 7 p1\n    1.0.10175.1.3.1.0 = 7\n    1.0.10175.1.3.1.1 = three\n"
               "    1.0.10175.1.3.1.43 = p1\n"
               "    document 1\n        1.0.10175.1.3.15.0 = 1\n        1.0.10175.1.3.1.107 = 5\n"
               "        1.0.10175.1.3.1.1 = \"first part\"\n"
               "    document 2\n        1.0.10175.1.3.15.0 = 2\n"
               "    document 3\n        1.0.10175.1.3.15.0 = 3\n        1.0.10175.1.3.15.9 = x y\n"
               "        1.0.10175.1.3.1.107 = 2\n\n"
               "object id-oc-job 8 p1\n    1.0.10175.1.3.1.0 = 8\n    1.0.10175.1.3.1.43 = p1\n\n"
               "object id-oc-job 9 p1\n    1.0.10175.1.3.1.0 = 9\n    1.0.10175.1.3.1.43 = p1\n"
               "    document 1\n        1.0.10175.1.3.1.107 = 4\n";
    }
    // This simulator loads the file above; the test uses no fixture.
    JobSimulator sim(work.path("objects.txt"));
    ASSERT_TRUE(sim.start());

    // Counts calls to the overridden whole query. The using-declaration keeps the base class's
    // other `queryJobsAndDocuments` overloads visible, since declaring an override of the same
    // name would otherwise hide them.
    struct OwnQuery : XnPrinter {
        int calls = 0;
        using XnPrinter::queryJobsAndDocuments;
        int queryJobsAndDocuments(SimpleStorage<XnJob*>& jobs, Str& message) override
        {
            ++calls;
            return XnPrinter::queryJobsAndDocuments(jobs, message);
        }
    };
    // Three requested lists: the default, a reordered one that includes the two-valued attribute,
    // and null, meaning no requested list at all.
    const char* const requestedLists[] = {
        REQUESTED_JOB_ATTRIBUTES,
        "1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.107 1.0.10175.1.3.15.9 1.0.10175.1.3.1.0",
        nullptr};
    for (const char* requested : requestedLists) {
        SCOPED_TRACE(requested ? requested : "all attributes");
        XnPrinter printer;
        OwnQuery own;
        // Both printers get the same name, binding and requested list, so their results must
        // match.
        for (XnPrinter* p : {&printer, static_cast<XnPrinter*>(&own)}) {
            p->setObjectName(Str("p1"));
            p->setBindingName(Str("s1"));
            if (requested) {
                ASSERT_EQ(p->createAttribute(Str(requested)), 0);
            }
        }
        Jobs flattened, after;
        Str message;
        // `printer` takes the built-in road; `own` goes through the override, which `own.calls`
        // confirms ran exactly once.
        ASSERT_EQ(printer.queryJobs(flattened.storage, message), 0) << message.ptr();
        ASSERT_EQ(own.queryJobs(after.storage, message), 0) << message.ptr();
        EXPECT_EQ(own.calls, 1);
        // Three entries for job 7's documents; job 8 still yields one entry although it has no
        // documents, and job 9 one.
        EXPECT_EQ(flattened.ids(), (std::vector<std::string>{"7", "7", "7", "8", "9"}));
        EXPECT_EQ(dump(flattened), dump(after));
        // Each document's valued attributes over its job's; a value-less one changes nothing.
        EXPECT_EQ(firstValue(*flattened.at(1), PAGES), "5");
        EXPECT_EQ(firstValue(*flattened.at(3), PAGES), "2");
        EXPECT_EQ(firstValue(*flattened.at(5), PAGES), "4");
    }
    // Without a requested list the documents' own attributes come along, in their order.
    XnPrinter all;
    all.setObjectName(Str("p1"));
    all.setBindingName(Str("s1"));
    Jobs jobs;
    Str message;
    ASSERT_EQ(all.queryJobs(jobs.storage, message), 0) << message.ptr();
    ASSERT_EQ(jobs.storage.getNumElems(), 5);
    // Document 1's "first part" takes the place of the job's "three" where that attribute already
    // stood. Its number and page count are then appended after the job's attributes.
    EXPECT_EQ(dump(jobs)[0], "1.0.10175.1.3.1.0=7;1.0.10175.1.3.1.1=first part;"
                             "1.0.10175.1.3.1.43=p1;1.0.10175.1.3.15.0=1;"
                             "1.0.10175.1.3.1.107=5; documents 0");
    // Document 3 has no 1.0.10175.1.3.1.1, so the job's "three" stays. The two values "x y" are
    // shown joined with '|'.
    EXPECT_EQ(dump(jobs)[2], "1.0.10175.1.3.1.0=7;1.0.10175.1.3.1.1=three;"
                             "1.0.10175.1.3.1.43=p1;1.0.10175.1.3.15.0=3;"
                             "1.0.10175.1.3.15.9=x|y;1.0.10175.1.3.1.107=2; documents 0");
}

TEST_F(XnPrinterTest, QueryJobsFollowsTheJobListsOwnerFilter)
{
    XnPrinter p1 = printer("p1");
    // Adds a filter attribute whose expression requires printer p1 and a second condition; of the
    // simulator's jobs only job 2 is expected to pass it.
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.999.5 = \"(1.0.10175.1.3.1.43==p1) && "
                                     "(1.0.10175.1.3.1.2=*'bob@')\"")),
              0);
    Jobs jobs;
    Str message;
    ASSERT_EQ(p1.queryJobs(jobs.storage, message), 0) << message.ptr();
    EXPECT_EQ(jobs.ids(), (std::vector<std::string>{"2"}));
}

TEST_F(XnPrinterTest, FailedQueryIsReportedAndLeavesTheListAsItWas)
{
    Jobs jobs;
    // The list already holds one job, so the test can check that a failed query neither removes
    // nor adds entries.
    XnJob* mine = new XnJob;
    jobs.storage.add(mine);

    XnPrinter unknown = printer("nosuch");
    Str message;
    // An unknown printer name makes the query fail, with a message that names the printer.
    EXPECT_NE(unknown.queryJobs(jobs.storage, message), 0);
    EXPECT_NE(std::string(message.ptr()).find("nosuch"), std::string::npos) << message.ptr();
    ASSERT_EQ(jobs.storage.getNumElems(), 1);
    EXPECT_EQ(jobs.at(1), mine);

    // Stops the simulator's server, so the next query fails at the connection. It must still
    // report a message and leave the list alone.
    sim.sim.stop();
    XnPrinter p1 = printer("p1");
    message = "";
    EXPECT_NE(p1.queryJobs(jobs.storage, message), 0);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(jobs.storage.getNumElems(), 1);
}

TEST_F(XnPrinterTest, LongQueriesReachTheServerWholeInEveryForm)
{
    // A filter of 5,000 bytes and 200 requested attributes: far past any cap of a symbol text.
    std::string requested = "1.3.57.0.4.3.3.999.7 =";
    // 200 requested names, 1.0.10175.1.3.1.0 through 1.0.10175.1.3.1.199.
    for (int n = 0; n < 200; ++n)
        requested += " 1.0.10175.1.3.1." + std::to_string(n);
    std::string filter = "(1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.1!=";
    // Pads with 'x' so the closing ")" lands at byte 5000: the prefix length L plus 5000 − L − 1
    // x's plus one byte.
    filter += std::string(5000 - filter.size() - 1, 'x') + ")";
    ASSERT_EQ(filter.size(), 5000u);

    using Query = int (*)(XnPrinter&, Jobs&, Str&);
    const std::pair<const char*, Query> forms[] = {
        {"flattened", [](XnPrinter& p, Jobs& jobs, Str& message) {
             return p.queryJobs(jobs.storage, message);
         }},
        {"all at once", [](XnPrinter& p, Jobs& jobs, Str& message) {
             return p.queryJobsAndDocuments(jobs.storage, message);
         }},
        {"paged", [](XnPrinter& p, Jobs& jobs, Str& message) {
             // Asks for page 1 in pages of 10; `context` stays non-null while the server has more
             // to send.
             int total = 0, pageSize = 10;
             void* context = nullptr;
             const int rc =
                 p.queryJobsAndDocuments(jobs.storage, 1, total, pageSize, context, message);
             // Every page's jobs are kept: the next call empties the list's cells.
             std::vector<XnJob*> kept;
             // Before each next call, the current page's pointers move to `kept` and the cells are
             // cleaned without deleting the jobs. The loop ends when `context` goes null or a call
             // fails.
             for (int call = 2; context; ++call) {
                 for (int i = 1; i <= jobs.storage.getNumElems(); ++i)
                     kept.push_back(jobs.at(i));
                 jobs.storage.clean();
                 if (p.queryJobsAndDocuments(jobs.storage, call, total, pageSize, context,
                                             message) != 0)
                     break;
             }
             // The pointers are put back so the `Jobs` destructor frees them. Only the first
             // call's result is returned.
             for (XnJob* job : kept)
                 jobs.storage.add(job);
             return rc;
         }},
    };
    for (const auto& [form, query] : forms) {
        SCOPED_TRACE(form);
        // Each form gets a fresh printer with the long requested list and the 5,000-byte filter as
        // a unique attribute.
        XnPrinter p1 = printer("p1", requested.c_str());
        AttributeString held;
        held.setName(Str("1.3.57.0.4.3.3.999.5"));
        held.push(Str(filter.c_str()));
        ASSERT_EQ(p1.setUniqueAttribute(held), 0);
        Jobs jobs;
        Str message;
        ASSERT_EQ(query(p1, jobs, message), 0) << message.ptr();
        EXPECT_STREQ(message.ptr(), "");
        EXPECT_FALSE(jobs.ids().empty());

        // The request must exceed 9000 bytes and end with "\nzpp1" and then one NUL byte. The
        // compare starts at size − 6 and covers 6 bytes.
        const std::string request = sim.lastRequest(12);
        const std::string tail = "\nzpp1";
        ASSERT_GT(request.size(), 9000u);
        EXPECT_EQ(request.compare(request.size() - tail.size() - 1, tail.size() + 1,
                                  tail + std::string(1, '\0')),
                  0)
            << request.substr(request.size() - 40);
        // The requested list must appear whole as one line, and the filter quoted at the end of a
        // line; neither may be cut.
        EXPECT_NE(request.find("\n" + zx(p1, "1.3.57.0.4.3.3.999.7") + "\n"), std::string::npos);
        EXPECT_NE(request.find("\"" + filter + "\"\n"), std::string::npos);
        for (const char* line : {"\nzs1.3.57.0.4.3.6.999.5\n", "\nzU\n"})
            EXPECT_NE(request.find(line), std::string::npos) << line;
    }
}

TEST_F(XnPrinterTest, APrinterNameThatWouldEndItsLineIsRefusedAndNothingIsSent)
{
    // The line feed in the name would end the "zp" line and begin a "zOs1:p2" line of its own.
    XnPrinter bad = printer("p1\nzOs1:p2");
    Jobs jobs;
    Str message;
    // The query returns 316 with the fixed message, and the simulator records no request at all.
    EXPECT_EQ(bad.queryJobsAndDocuments(jobs.storage, message), 316);
    EXPECT_STREQ(message.ptr(), "request value of zp holds a line feed");
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(XnPrinterTest, PagedQueryReadsOnePagePerCallOverOneConnection)
{
    // Seven jobs on p2, kept in submission order for comparison with the pages.
    std::vector<std::string> submitted;
    for (int i = 0; i < 7; ++i)
        submitted.push_back(submit("p2"));

    XnPrinter p2 = printer("p2");
    Jobs page;
    std::vector<std::string> seen;
    std::vector<int> sizes;
    // `total` starts at −1 so the test sees it being set; `pageSize` 3 is the size asked for.
    int total = -1, pageSize = 3;
    void* context = nullptr;
    Str message;
    ASSERT_EQ(p2.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0)
        << message.ptr();
    EXPECT_EQ(total, 7);
    EXPECT_EQ(pageSize, 3);
    ASSERT_NE(context, nullptr);
    // `call < 10` bounds the loop if `context` never clears. Calls 2, 3 and 4 run. Each records
    // the page before it (sizes 3, 3, 1), deletes that page's jobs, and reads the next; call 4
    // meets the end and clears `context`.
    for (int call = 2; context && call < 10; ++call) {
        sizes.push_back(page.storage.getNumElems());
        for (const std::string& id : page.ids())
            seen.push_back(id);
        page.clear();
        ASSERT_EQ(p2.queryJobsAndDocuments(page.storage, call, total, pageSize, context, message),
                  0)
            << message.ptr();
    }
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(sizes, (std::vector<int>{3, 3, 1}));
    EXPECT_EQ(seen, submitted);
    // One request asked for pages of three; the later calls only read.
    EXPECT_NE(sim.lastRequest(12).find("zVCHUNKSIZE=3\n"), std::string::npos);
    int queries = 0;
    for (const auto& entry : sim.requests())
        queries += entry.first == 12;
    EXPECT_EQ(queries, 1);

    // After the end there is nothing to continue.
    EXPECT_EQ(p2.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message), 4);
}

TEST_F(XnPrinterTest, FirstPagedCallOfAnAnswerWithoutTotalOrOfAnEmptyPrinter)
{
    const struct {
        const char* printer;
        // With p1 and size 0, the first call returns both jobs. `total` and `pageSize` both become
        // 2, and the connection stays open.
        int pageSize; // 0: the server answers with every job at once, with no total before it
        std::vector<std::string> ids;
        int total, pageSizeAfter;
        bool kept; // the connection stays for the next call
    } rows[] = {
        {"p1", 0, {"1", "2"}, 2, 2, true},
        {"p2", 5, {}, 0, 5, false}, // p2 holds no jobs of its own
    };
    for (const auto& row : rows) {
        XnPrinter p = printer(row.printer);
        Jobs page;
        int total = -1, pageSize = row.pageSize;
        void* context = nullptr;
        Str message;
        ASSERT_EQ(p.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0)
            << message.ptr();
        EXPECT_EQ(page.ids(), row.ids) << row.printer;
        EXPECT_EQ(total, row.total) << row.printer;
        EXPECT_EQ(pageSize, row.pageSizeAfter) << row.printer;
        EXPECT_EQ(context != nullptr, row.kept) << row.printer;
        if (!context)
            continue;
        page.clear();
        // The next call meets the end of the data.
        EXPECT_EQ(p.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message), 0);
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(page.storage.getNumElems(), 0);
    }

    // A first call that fails keeps no connection either.
    Jobs page;
    int total = -1, pageSize = 5;
    void* context = nullptr;
    Str message;
    XnPrinter unknown = printer("nosuch");
    // The unknown printer fails on the first call and leaves `context` null.
    EXPECT_NE(unknown.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0);
    EXPECT_EQ(context, nullptr);
}

// Comments, values and dumps (of the paged query, a refused block, the request text) go to the
// log only when their scope is selected and their kind of line is switched on.
TEST_F(XnPrinterTest, QueryAndStreamNotesFollowTheTraceSwitches)
{
    // Switches on all three kinds of line the capture can log.
    const std::string switches = "log-comments=y\nlog-variables=y\nlog-buffers=y\n";
    const struct {
        const char* groups;
        std::vector<std::string> notes;
    } rows[] = {
        {"TCPR TCJO",
         {"End of data reached", "Programming Error!  Attempting to continue without a context!",
          "Invalid document block length: -1"}},
        {"LP17", {}},
    };
    for (const auto& row : rows) {
        TraceCapture trace(row.groups, switches.c_str());
        XnPrinter p1 = printer("p1");
        Jobs page;
        int total = -1, pageSize = 0;
        void* context = nullptr;
        Str message;
        // Size 0 brings every job in the first call, and the second meets the end. The third has
        // no context, returns 4 and logs the "Programming Error" note.
        p1.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message);
        page.clear(); // the next call empties the list: the jobs are the caller's
        p1.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message);
        EXPECT_EQ(p1.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message), 4);
        XnJob job;
        job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
        XnDocument d;
        d.setObjectName(Str("d.txt"));
        ASSERT_EQ(job.openDocument(d, message), 0) << message.ptr();
        char byte = 'x';
        // A block length of −1 returns 452 and logs the invalid-length note.
        EXPECT_EQ(job.writeDocument(&byte, -1, message), 452);
        job.closeDocument(message);
        std::vector<std::string> notes;
        for (const std::string& line : trace.lines()) {
            // Skips the first four characters (the group name) and the spaces after them. Text
            // starting with '>' or '<' is an entry or exit line and is dropped, leaving only the
            // notes.
            const std::size_t text = line.find_first_not_of(' ', 4);
            if (text != std::string::npos && line[text] != '>' && line[text] != '<')
                notes.push_back(line.substr(text));
        }
        EXPECT_EQ(notes, row.notes) << row.groups;
    }
}

TEST_F(XnPrinterTest, AnnouncedTotalsBeyondIntAreHeldAtItsLimit)
{
    // Server counts that do not fit an int, alone or added up, must not overflow the total.
    sim.sim.setScript("rule any\n  out TOTAL_OBJECTS=99999999999\n  out p1:1\\n\n"
                      "  out TOTAL_OBJECTS=5\n  out p1:2\\n\n");
    XnPrinter p1 = printer("p1");
    Jobs page;
    int total = -1, pageSize = 5;
    void* context = nullptr;
    Str message;
    ASSERT_EQ(p1.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0)
        << message.ptr();
    // The total is held at `INT_MAX` instead of wrapping, and stays there after the second
    // announcement.
    EXPECT_EQ(total, INT_MAX);
    ASSERT_NE(context, nullptr);
    page.clear();
    EXPECT_EQ(p1.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message), 0);
    EXPECT_EQ(total, INT_MAX);
    page.clear();
    // The end message ends the query and its connection.
    EXPECT_EQ(p1.queryJobsAndDocuments(page.storage, 3, total, pageSize, context, message), 0);
    EXPECT_EQ(context, nullptr);
}

TEST_F(XnPrinterTest, PagedQueryFailsWhenThePageAfterAnAnnouncementDoesNotCome)
{
    struct Case {
        const char* script;
        int failingCall; // 1: the first call fails; 2: the second
    } cases[] = {
        {"rule any\n  out TOTAL_OBJECTS=3\n  err no page\n", 1},
        {"rule any\n  out TOTAL_OBJECTS=3\n  close\n", 1},
        {"rule any\n  out TOTAL_OBJECTS=3\n  out p1:1\\n\n  out TOTAL_OBJECTS=3\n  close\n", 2},
    };
    for (const Case& c : cases) {
        sim.sim.setScript(c.script);
        XnPrinter p1 = printer("p1");
        Jobs page;
        int total = -1, pageSize = 5;
        void* context = nullptr;
        Str message;
        int rc = p1.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message);
        if (c.failingCall == 2) {
            ASSERT_EQ(rc, 0) << c.script;
            ASSERT_NE(context, nullptr) << c.script;
            page.clear();
            rc = p1.queryJobsAndDocuments(page.storage, 2, total, pageSize, context, message);
        }
        EXPECT_NE(rc, 0) << c.script;
        // Either way a failed call leaves no connection behind.
        EXPECT_EQ(context, nullptr) << c.script;
    }
}

TEST(XnPrinterReader, NameLinesMakeJobsAndDocuments)
{
    struct Case {
        const char* reply;
        std::vector<int> documents; // per job
    } cases[] = {
        {"srv:17\na = 1\nsrv:17.1\nb = 2\n", {1}},
        {"srv:17\nsrv:18\n", {0, 0}},
        {"17\n17.2\n", {1}},
        {"h.x:4\nh.x:4.1\nh.x:4.2\n", {2}},
        {"a = skipped\nsrv:1\n", {0}},
        {"", {}},
    };
    for (const Case& c : cases) {
        XnPrinter scratch;
        Jobs jobs;
        // The empty `AttributeString` is the requested list passed to the reader.
        ASSERT_EQ(scratch.appendJobObjects(AttributeString(), Str(c.reply), jobs.storage), 0)
            << c.reply;
        std::vector<int> documents;
        for (int i = 1; i <= jobs.storage.getNumElems(); ++i)
            documents.push_back(jobs.at(i)->getNumDocuments());
        EXPECT_EQ(documents, c.documents) << c.reply;
    }

    // A reply that does not split lists nothing, even jobs read whole before the fault; the
    // jobs the list held stay.
    for (const char* reply : {"srv:1\nno newline", "srv:1\na = 1\nsrv:1.1\nsrv:2\nb = 2\ncut"}) {
        XnPrinter scratch;
        Jobs jobs;
        XnJob* held = new XnJob;
        ASSERT_EQ(jobs.storage.add(held), 0);
        EXPECT_EQ(scratch.appendJobObjects(AttributeString(), Str(reply), jobs.storage), 1)
            << reply;
        ASSERT_EQ(jobs.storage.getNumElems(), 1) << reply;
        EXPECT_EQ(jobs.at(1), held) << reply;
    }
}

// The switch, the placeholder step and the document accessors are operations with scopes of
// their own, which write their entry and their exit.
TEST(XnPrinterTrace, SwitchPlaceholdersAndDocumentAccessAreTraced)
{
    XnPrinter printer;
    XnJob job;
    XnDocument document;
    TraceCapture trace("TCPR TCJO");
    // The static switch is set to 0 here; it is traced as an operation of its own.
    XnPrinter::setIgnoreUnavailableAttributes(0);
    printer.appendRequestedAttributes(attr("1.3.57.0.4.3.3.999.7", {"a"}));
    job.getNumDocuments();
    job.getNthDocument(1, document);
    Str message;
    // `disable` on a job is refused, yet it still writes its entry and exit lines.
    job.disable(message); // refused by the class, traced all the same
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{
                                 "TCPR > XnPrinter::setIgnoreUnavailableAttributes()",
                                 "TCPR < XnPrinter::setIgnoreUnavailableAttributes()",
                                 "TCPR > XnPrinter::appendRequestedAttributes()",
                                 "TCPR < XnPrinter::appendRequestedAttributes()",
                                 "TCJO > XnJob::getNumDocuments()",
                                 "TCJO < XnJob::getNumDocuments()",
                                 "TCJO > XnJob::getNthDocument()",
                                 "TCJO < XnJob::getNthDocument()",
                                 "TCJO > XnJob::disable()",
                                 "TCJO < XnJob::disable()",
                             }));
}

TEST(XnPrinterReader, IgnoreSwitchLeavesOnlyReturnedAttributes)
{
    XnPrinter printer;
    AttributeString requested = attr("1.3.57.0.4.3.3.999.7", {"a", "b"});
    printer.appendRequestedAttributes(requested);
    // With the switch off, both requested names become attributes even though no reply supplied
    // values.
    EXPECT_EQ(printer.getNumAttributes(), 2);
    XnPrinter::setIgnoreUnavailableAttributes(1);
    printer.appendRequestedAttributes(requested);
    // With the switch on, the same call leaves the printer with no attributes, including the two
    // added before.
    EXPECT_EQ(printer.getNumAttributes(), 0);
    // The setting is static, so it is reset for the tests that follow.
    XnPrinter::setIgnoreUnavailableAttributes(0);
}

TEST_F(XnPrinterTest, SpaceAndShutdownSendTheirLines)
{
    // No requested list: this printer only sends operation lines.
    XnPrinter p1 = printer("p1", nullptr);
    p1.setUserName(Str("u@h"));
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.36 = 1.3.57.0.4.3.6.543.1")), 0);
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.37 = 5")), 0);
    Str message;
    p1.space(message);
    // `lastRequest(22)` is the request recorded under 22. Direction .543.1 with amount 5 adds one
    // "zx…21=5" line between the fixed first line and "zOs1:p1".
    EXPECT_EQ(
        operationLines(sim.lastRequest(22)),
        (std::vector<std::string>{"zc1.0.10175.1.3.2", "zx1.0.57.0.4.2.3.2.21=5", "zOs1:p1"}));

    // Another kind of spacing is refused before anything is sent.
    const std::size_t before = sim.requests().size();
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.36 = sideways")), 0);
    message = "kept";
    // An unknown direction returns 33 and leaves the message as it was.
    EXPECT_EQ(p1.space(message), 33);
    EXPECT_STREQ(message.ptr(), "kept");
    // `resubmit` returns 4 here, and neither call adds a request to the simulator's record.
    EXPECT_EQ(p1.resubmit(Str("p2"), message), 4);
    EXPECT_EQ(sim.requests().size(), before);

    XnPrinter p2 = printer("p2", nullptr);
    ASSERT_EQ(p2.createAttribute(Str("1.3.57.0.4.3.3.999.57 = 1")), 0);
    p2.shutdown(message, 0);
    const std::vector<std::string> lines = operationLines(sim.lastRequest(17));
    // The shutdown request has three lines, the middle one carrying 1.3.57.0.4.3.3.999.57.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("zx1.3.57.0.4.3.3.999.57", 0), 0u);

    Str acl;
    p1.getAclName(Str("srv"), acl);
    // The name is built from the server name "srv" and the printer name "p1".
    EXPECT_STREQ(acl.ptr(), "/.:/subsys/xn/servers/srvr_objs/srv/printer/p1");
}

} // namespace

namespace
{

TEST_F(XnPrinterTest, SpaceLinesFollowTheDirectionAndTheHeldAmounts)
{
    const struct {
        const char* direction; // null: not held
        const char* amount;    // null: not held
        int result;            // 0: sent, else refused with nothing sent
        std::vector<std::string> lines;
    } rows[] = {
        {"1.3.57.0.4.3.6.543.0", "3", 0, {"zx1.0.57.0.4.2.3.2.26=3"}},
        {"1.3.57.0.4.3.6.543.1", "5", 0, {"zx1.0.57.0.4.2.3.2.21=5"}},
        {nullptr, nullptr, 0, {}},
        {"1.3.57.0.4.3.6.543.1", nullptr, 33, {}},
        {"1.3.57.0.4.3.6.543.2", "5", 33, {}},
    };
    for (const auto& row : rows) {
        XnPrinter p1 = printer("p1", nullptr);
        if (row.direction)
            p1.setUniqueAttribute(attr("1.3.57.0.4.3.3.15.36", {row.direction}));
        if (row.amount)
            p1.setUniqueAttribute(attr("1.3.57.0.4.3.3.15.37", {row.amount}));
        // These three held attributes are always set, and each is expected as its own "zx" line
        // after any amount line.
        p1.setUniqueAttribute(attr("1.0.57.0.4.2.3.2.26", {"1"}));
        p1.setUniqueAttribute(attr("1.0.57.0.4.2.3.2.21", {"2"}));
        p1.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.57", {"4"}));
        const std::size_t before = sim.requests().size();
        Str message("kept");
        const int rc = p1.space(message);
        if (row.result != 0) {
            EXPECT_EQ(rc, row.result);
            EXPECT_STREQ(message.ptr(), "kept");
            EXPECT_EQ(sim.requests().size(), before);
            continue;
        }
        // The held lines are built with `zx` after `space` has returned, so they show what the
        // printer holds at that point.
        std::vector<std::string> expected = {"zc1.0.10175.1.3.2"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        for (const char* held :
             {"1.0.57.0.4.2.3.2.26", "1.0.57.0.4.2.3.2.21", "1.3.57.0.4.3.3.999.57"})
            expected.push_back(zx(p1, held));
        expected.push_back("zOs1:p1");
        EXPECT_EQ(operationLines(sim.lastRequest(22)), expected)
            << (row.direction ? row.direction : "no direction");
    }
}

TEST_F(XnPrinterTest, ShutdownSendsTheOperationMessageUnlessDefaultThenBothOptions)
{
    for (int defaulted : {0, 1}) {
        XnPrinter p1 = printer("p1", nullptr);
        AttributeString note = attr("1.0.10175.1.3.0.5", {"closing"});
        // When marked as the default value, the message attribute is left out of the request.
        note.setToDefaultValue(defaulted);
        p1.setUniqueAttribute(note);
        p1.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.57", {"1"}));
        p1.setUniqueAttribute(attr("1.3.57.0.4.3.3.999.56", {"2"}));
        Str message;
        p1.shutdown(message, 0);
        // The order expected is the message line, then 999.56, then 999.57, and "zOs1:p1" last.
        std::vector<std::string> expected = {"zc1.0.10175.1.3.2", zx(p1, "1.0.10175.1.3.0.5"),
                                             zx(p1, "1.3.57.0.4.3.3.999.56"),
                                             zx(p1, "1.3.57.0.4.3.3.999.57"), "zOs1:p1"};
        if (defaulted)
            expected.erase(expected.begin() + 1);
        EXPECT_EQ(operationLines(sim.lastRequest(17)), expected) << defaulted;
    }
}

TEST_F(XnPrinterTest, AsynchronousShutdownEndsWithTheSynchronousResult)
{
    XnPrinter p1 = printer("p1", nullptr);
    Str message;
    // The synchronous result and message are the reference for the asynchronous run.
    const int synchronous = p1.shutdown(message, 0);
    const std::string synchronousText = message.ptr();

    struct Seen {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    } seen;
    // The callback sets `done` under the lock only for state 3 and wakes the waiter. `data` is the
    // `Seen` passed as the second argument.
    p1.setCommandCallback(
        [](void* data, int state) {
            auto* s = static_cast<Seen*>(data);
            if (state == 3) {
                std::lock_guard<std::mutex> guard(s->lock);
                s->done = true;
                s->ended.notify_all();
            }
            return 0;
        },
        &seen);
    ASSERT_EQ(p1.shutdown(message, 1), 0);
    {
        std::unique_lock<std::mutex> guard(seen.lock);
        // Waits up to 60 seconds; the predicate guards against spurious wake-ups and a notify that
        // came before the wait.
        ASSERT_TRUE(
            seen.ended.wait_for(guard, std::chrono::seconds(60), [&] { return seen.done; }));
    }
    // −5 starts `result` at a value that `wait` must overwrite for the test to pass.
    int result = -5;
    Str text;
    // The asynchronous run must end with the same result and text as the synchronous one.
    p1.wait(0, result, text);
    EXPECT_EQ(result, synchronous);
    EXPECT_EQ(std::string(text.ptr()), synchronousText);
}

} // namespace

// A printer with more jobs than a 16-bit count can hold: the query lists every one of them,
// in the server's order, instead of a list cut short that says success.
TEST(XnPrinterLargeList, QueryListsMoreJobsThanASixteenBitCount)
{
    // 33000 is above 32767, the largest signed 16-bit value.
    const int count = 33000;
    TempWorkspace files;
    std::string objects = "object id-oc-server s1\nobject id-oc-printer p1 s1\n"
                          "    1.0.10175.1.3.2.0 = p1\n";
    for (int i = 1; i <= count; ++i)
        objects += "object id-oc-job " + std::to_string(i) + " p1\n    " + JOB_ID + " = " +
                   std::to_string(i) + "\n";
    files.write("objects.txt", objects);
    JobSimulator sim(files.path("objects.txt"));
    ASSERT_TRUE(sim.start());
    // The printer gets a name and a one-attribute requested list but no binding name.
    XnPrinter p1;
    p1.setObjectName(Str("p1"));
    ASSERT_EQ(p1.createAttribute(Str((std::string("1.3.57.0.4.3.3.999.7 = ") + JOB_ID).c_str())),
              0);
    Jobs jobs;
    Str message;
    ASSERT_EQ(p1.queryJobsAndDocuments(jobs.storage, message), 0) << message.ptr();
    ASSERT_EQ(jobs.storage.getNumElems(), count);
    EXPECT_EQ(firstValue(*jobs.at(1), JOB_ID), "1");
    // Index 32768 is the first entry past the signed 16-bit range; its id shows the list kept the
    // server's order there.
    EXPECT_EQ(firstValue(*jobs.at(32768), JOB_ID), "32768");
    EXPECT_EQ(firstValue(*jobs.at(count), JOB_ID), std::to_string(count));
}
