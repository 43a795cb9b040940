// Printers against the server simulator: job queries whole, flattened and in pages, the reader
// of job lists, and the printer's own request lines.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "JobSimulator.h"
#include "ObjectItems.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

const char* const JOB_ID = "1.0.10175.1.3.1.0";
const char* const PAGES = "1.0.10175.1.3.1.107";
const char* const REQUESTED_JOB_ATTRIBUTES =
    "1.3.57.0.4.3.3.999.7 = 1.0.10175.1.3.1.0 1.0.10175.1.3.1.1 1.0.10175.1.3.1.107";

// A job list whose jobs the test owns; deletes them at the end.
struct Jobs {
    SimpleStorage<XnJob*> storage;
    ~Jobs() { clear(); }
    void clear()
    {
        for (int i = 1; i <= storage.getNumElems(); ++i)
            delete at(i);
        storage.clean();
    }
    XnJob* at(int n) const
    {
        XnJob* job = nullptr;
        storage.getNthElem(n, job);
        return job;
    }
    std::vector<std::string> ids() const
    {
        std::vector<std::string> out;
        for (int i = 1; i <= storage.getNumElems(); ++i)
            out.push_back(firstValue(*at(i), JOB_ID));
        return out;
    }
};

class XnPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }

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

    std::string submit(const char* printerName)
    {
        XnJob job;
        job.createAttribute(Str((std::string("1.0.10175.1.3.1.43 = ") + printerName).c_str()));
        XnDocument d;
        d.setObjectName(Str(file.c_str()));
        job.appendDocument(d);
        Str message;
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
    ASSERT_EQ(p1.queryJobs(jobs.storage, message), 0) << message.ptr();
    // Job 1 has two documents (12 and 3 pages), job 2 one document without a page count.
    EXPECT_EQ(jobs.ids(), (std::vector<std::string>{"1", "1", "2"}));
    EXPECT_EQ(firstValue(*jobs.at(1), PAGES), "12");
    EXPECT_EQ(firstValue(*jobs.at(2), PAGES), "3");
    EXPECT_EQ(firstValue(*jobs.at(3), PAGES), "");
    EXPECT_EQ(firstValue(*jobs.at(1), "1.0.10175.1.3.1.1"), "quarterly report");

    // The printer is named by the last line alone and keeps its names and options.
    const std::vector<std::string> lines = operationLines(sim.lastRequest(12));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.back(), "zpp1");
    EXPECT_EQ(lines[lines.size() - 2], "zU");
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("zO", 0), 0u) << line;
    EXPECT_STREQ(p1.getObjectName().ptr(), "p1");
    EXPECT_STREQ(p1.getBindingName().ptr(), "s1");
    EXPECT_NE(firstValue(p1, "1.3.57.0.4.3.3.999.7"), "<missing>");
}

TEST_F(XnPrinterTest, QueryJobsFollowsTheJobListsOwnerFilter)
{
    XnPrinter p1 = printer("p1");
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
    XnJob* mine = new XnJob;
    jobs.storage.add(mine);

    XnPrinter unknown = printer("nosuch");
    Str message;
    EXPECT_NE(unknown.queryJobs(jobs.storage, message), 0);
    EXPECT_NE(std::string(message.ptr()).find("nosuch"), std::string::npos) << message.ptr();
    ASSERT_EQ(jobs.storage.getNumElems(), 1);
    EXPECT_EQ(jobs.at(1), mine);

    sim.sim.stop();
    XnPrinter p1 = printer("p1");
    message = "";
    EXPECT_NE(p1.queryJobs(jobs.storage, message), 0);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(jobs.storage.getNumElems(), 1);
}

TEST_F(XnPrinterTest, PagedQueryReadsOnePagePerCallOverOneConnection)
{
    std::vector<std::string> submitted;
    for (int i = 0; i < 7; ++i)
        submitted.push_back(submit("p2"));

    XnPrinter p2 = printer("p2");
    Jobs page;
    std::vector<std::string> seen;
    std::vector<int> sizes;
    int total = -1, pageSize = 3;
    void* context = nullptr;
    Str message;
    ASSERT_EQ(p2.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0)
        << message.ptr();
    EXPECT_EQ(total, 7);
    EXPECT_EQ(pageSize, 3);
    ASSERT_NE(context, nullptr);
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

TEST_F(XnPrinterTest, PagedQueryOfAnEmptyPrinterEndsAtOnce)
{
    // p2 holds no jobs of its own.
    XnPrinter p2 = printer("p2");
    Jobs page;
    int total = -1, pageSize = 5;
    void* context = nullptr;
    Str message;
    ASSERT_EQ(p2.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0)
        << message.ptr();
    EXPECT_EQ(total, 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(page.storage.getNumElems(), 0);

    XnPrinter unknown = printer("nosuch");
    EXPECT_NE(unknown.queryJobsAndDocuments(page.storage, 1, total, pageSize, context, message), 0);
    EXPECT_EQ(context, nullptr);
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
        ASSERT_EQ(scratch.appendJobObjects(AttributeString(), Str(c.reply), jobs.storage), 0)
            << c.reply;
        std::vector<int> documents;
        for (int i = 1; i <= jobs.storage.getNumElems(); ++i)
            documents.push_back(jobs.at(i)->getNumDocuments());
        EXPECT_EQ(documents, c.documents) << c.reply;
    }

    XnPrinter scratch;
    Jobs jobs;
    EXPECT_EQ(scratch.appendJobObjects(AttributeString(), Str("srv:1\nno newline"), jobs.storage),
              1);
    EXPECT_EQ(jobs.storage.getNumElems(), 0);
}

TEST(XnPrinterReader, IgnoreSwitchLeavesOnlyReturnedAttributes)
{
    XnPrinter printer;
    AttributeString requested = attr("1.3.57.0.4.3.3.999.7", {"a", "b"});
    printer.appendRequestedAttributes(requested);
    EXPECT_EQ(printer.getNumAttributes(), 2);
    XnPrinter::setIgnoreUnavailableAttributes(1);
    printer.appendRequestedAttributes(requested);
    EXPECT_EQ(printer.getNumAttributes(), 0);
    XnPrinter::setIgnoreUnavailableAttributes(0);
}

TEST_F(XnPrinterTest, SpaceAndShutdownSendTheirLines)
{
    XnPrinter p1 = printer("p1", nullptr);
    p1.setUserName(Str("u@h"));
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.36 = 1.3.57.0.4.3.6.543.1")), 0);
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.37 = 5")), 0);
    Str message;
    p1.space(message);
    EXPECT_EQ(
        operationLines(sim.lastRequest(22)),
        (std::vector<std::string>{"zc1.0.10175.1.3.2", "zx1.0.57.0.4.2.3.2.21=5", "zOs1:p1"}));

    // Another kind of spacing is refused before anything is sent.
    const std::size_t before = sim.requests().size();
    ASSERT_EQ(p1.createAttribute(Str("1.3.57.0.4.3.3.15.36 = sideways")), 0);
    message = "kept";
    EXPECT_EQ(p1.space(message), 33);
    EXPECT_STREQ(message.ptr(), "kept");
    EXPECT_EQ(p1.resubmit(Str("p2"), message), 4);
    EXPECT_EQ(sim.requests().size(), before);

    XnPrinter p2 = printer("p2", nullptr);
    ASSERT_EQ(p2.createAttribute(Str("1.3.57.0.4.3.3.999.57 = 1")), 0);
    p2.shutdown(message, 0);
    const std::vector<std::string> lines = operationLines(sim.lastRequest(17));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("zx1.3.57.0.4.3.3.999.57", 0), 0u);

    Str acl;
    p1.getAclName(Str("srv"), acl);
    EXPECT_STREQ(acl.ptr(), "/.:/subsys/xn/servers/srvr_objs/srv/printer/p1");
}

} // namespace

namespace
{

TEST_F(XnPrinterTest, AsynchronousShutdownEndsWithTheSynchronousResult)
{
    XnPrinter p1 = printer("p1", nullptr);
    Str message;
    const int synchronous = p1.shutdown(message, 0);
    const std::string synchronousText = message.ptr();

    struct Seen {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    } seen;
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
        ASSERT_TRUE(
            seen.ended.wait_for(guard, std::chrono::seconds(60), [&] { return seen.done; }));
    }
    int result = -5;
    Str text;
    p1.wait(0, result, text);
    EXPECT_EQ(result, synchronous);
    EXPECT_EQ(std::string(text.ptr()), synchronousText);
}

} // namespace
