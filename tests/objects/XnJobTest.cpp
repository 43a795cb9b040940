// Jobs against the server simulator: one-request submission with the documents' uploads,
// streamed documents, and the control operations, checked on what the simulator received and
// on its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "JobSimulator.h"
#include "ObjectItems.h"
#include "SeamTimeout.h"
#include "Socket.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnPrinter.h"

namespace
{

// Attribute names read back with firstValue: the job id the server gives, and the job state
// reported in a printer's job query.
const char* const JOB_ID = "1.0.10175.1.3.1.0";
const char* const JOB_STATE = "1.0.10175.1.3.1.200";

// The "zx" line of one attribute as the client writes it.
std::string zx(const char* name, std::initializer_list<const char*> values)
{
    // Formats one attribute through toString and adds the "zx" prefix, matching what
    // operationLines extracts from a recorded request.
    Str text;
    attr(name, values).toString(text);
    return std::string("zx") + text.ptr();
}

// The simulator here is built without a data file and started in SetUp, once per test.
class XnJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }

    // Names the document by its path and adds each attribute text, expecting every one accepted;
    // the document is returned by value for appendDocument to copy.
    XnDocument document(const std::string& path, std::vector<const char*> attributes = {})
    {
        XnDocument d;
        d.setObjectName(Str(path.c_str()));
        for (const char* text : attributes)
            EXPECT_EQ(d.createAttribute(Str(text)), 0) << text;
        return d;
    }

    // Submits a job of the given documents to printer p1; returns the server's job id.
    std::string printOn(const char* printer, const std::vector<XnDocument>& documents)
    {
        // Sets the destination attribute from the printer argument, prints synchronously (second
        // argument 0) and reads the job id from the reply; after a failed print the EXPECT records
        // it and the returned id is "<missing>", as firstValue gives for an absent attribute.
        XnJob job;
        std::string destination = std::string("1.0.10175.1.3.1.43 = ") + printer;
        EXPECT_EQ(job.createAttribute(Str(destination.c_str())), 0);
        for (const XnDocument& d : documents)
            EXPECT_EQ(job.appendDocument(d), 0);
        Str message;
        EXPECT_EQ(job.print(message, 0), 0) << message.ptr();
        return firstValue(job, JOB_ID);
    }

    // The state the simulator holds for a job, read through a job query of its printer.
    std::string stateOf(const std::string& id, const char* printerName = "p1")
    {
        // queryJobs fills storage read from index 1 to getNumElems; each job pointer it returns is
        // deleted here. A job whose id is not listed yields "<not listed>", which is how a
        // cancelled job shows.
        XnPrinter printer;
        printer.setObjectName(Str(printerName));
        SimpleStorage<XnJob*> jobs;
        Str message;
        EXPECT_EQ(printer.queryJobs(jobs, message), 0) << message.ptr();
        std::string state = "<not listed>";
        for (int i = 1; i <= jobs.getNumElems(); ++i) {
            XnJob* job = nullptr;
            jobs.getNthElem(i, job);
            if (firstValue(*job, JOB_ID) == id)
                state = firstValue(*job, JOB_STATE);
            delete job;
        }
        return state;
    }

    XnJob* namedJob(const std::string& id)
    {
        // A job known only by its name, on the heap; every caller takes ownership in a unique_ptr.
        auto* job = new XnJob;
        job->setObjectName(Str(id.c_str()));
        return job;
    }

    JobSimulator sim;
};

TEST_F(XnJobTest, PrintUploadsEveryDocumentOverTheRequestsConnection)
{
    const std::string first = pattern(70000, 1); // more than one upload block
    const std::string second = "second document\n";
    const std::string a = sim.clientFile("a.bin", first);
    const std::string b = sim.clientFile("b.txt", second);

    XnJob job;
    ASSERT_EQ(job.createAttribute(Str("1.0.10175.1.3.1.43 = p1")), 0);
    ASSERT_EQ(job.appendDocument(document(a)), 0);
    ASSERT_EQ(job.appendDocument(document(b, {"1.0.10175.1.3.1.107 = 3"})), 0);
    EXPECT_EQ(job.getNumDocuments(), 2);
    Str message;
    ASSERT_EQ(job.print(message, 0), 0) << message.ptr();

    const std::string id = firstValue(job, JOB_ID);
    EXPECT_NE(id, "<missing>");
    EXPECT_NE(id, "");
    const std::vector<JobSimulator::Upload> uploads = sim.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].kind, "file");
    EXPECT_EQ(uploads[0].name, a);
    EXPECT_TRUE(uploads[0].bytes == first);
    EXPECT_EQ(uploads[1].name, b);
    EXPECT_EQ(uploads[1].bytes, second);
    // One connection carried the request and both uploads.
    int requests = 0;
    for (const auto& entry : sim.requests())
        requests += entry.first == 10;
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(stateOf(id), "pending");

    // Fixed submission lines, then the job's attributes, then for each document its attributes
    // followed by "zO" and its path; document a has no attributes, so only its zO line appears.
    const std::vector<std::string> expected = {
        "zr1.3.57.0.4.3.3.999.17",        "zg",
        "zs1.3.57.0.4.3.6.999.5",         "zS1.0.10175.1.6.41.23",
        zx("1.0.10175.1.3.1.43", {"p1"}), "zO" + a,
        zx("1.0.10175.1.3.1.107", {"3"}), "zO" + b};
    EXPECT_EQ(operationLines(sim.lastRequest(10)), expected);
}

TEST_F(XnJobTest, CreateSendsThePrintLinesUnderItsOwnCode)
{
    const std::string a = sim.clientFile("a.txt", "x");
    // Both jobs are built the same way; print's request is recorded under code 10 and create's
    // under 18, and their operation lines must match.
    XnJob printed, created;
    for (XnJob* job : {&printed, &created}) {
        job->createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
        job->appendDocument(document(a));
    }
    Str message;
    ASSERT_EQ(printed.print(message, 0), 0) << message.ptr();
    ASSERT_EQ(created.create(message), 0) << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(10)), operationLines(sim.lastRequest(18)));
    // A created job waits for its close.
    const std::string id = firstValue(created, JOB_ID);
    // A created job stays in "pre-processing" until a job holding only its id closes it, which
    // makes it "pending".
    EXPECT_EQ(stateOf(id), "pre-processing");
    std::unique_ptr<XnJob> named(namedJob(id));
    ASSERT_EQ(named->close(message), 0) << message.ptr();
    EXPECT_EQ(stateOf(id), "pending");
}

TEST_F(XnJobTest, JobWithoutDocumentsSendsTheSubmissionAndJobLinesOnly)
{
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    job.createAttribute(Str("1.0.10175.1.3.1.1 = 'empty job'"));
    Str message;
    // The return value is not checked; only the lines sent count, and with no documents they end
    // at the job's attributes, with no zO line.
    job.print(message, 0);
    const std::vector<std::string> expected = {
        "zr1.3.57.0.4.3.3.999.17",        "zg",
        "zs1.3.57.0.4.3.6.999.5",         "zS1.0.10175.1.6.41.23",
        zx("1.0.10175.1.3.1.43", {"p1"}), zx("1.0.10175.1.3.1.1", {"empty job"})};
    EXPECT_EQ(operationLines(sim.lastRequest(10)), expected);
}

TEST_F(XnJobTest, ReorderSendsTheKeyOfEachPosition)
{
    // Each schedule position maps to a two-letter key prefixed to the target's name in the code 24
    // request, between the job's attribute line and "zO7"; the simulator holds no job 7, so the
    // return value is not checked.
    const struct {
        XnObject::ScheduleJob_t position;
        const char* key;
    } rows[] = {
        {XnObject::SCHEDULE_AFTER, "za"},      {XnObject::SCHEDULE_BEFORE, "zb"},
        {XnObject::SCHEDULE_ON_PRINTER, "zp"}, {XnObject::SCHEDULE_KEY_S, "zs"},
        {XnObject::SCHEDULE_KEY_U, "zu"},
    };
    for (const auto& row : rows) {
        std::unique_ptr<XnJob> job(namedJob("7"));
        job->createAttribute(Str("1.0.10175.1.3.0.5 = 'moved'"));
        Str message;
        job->reorder(Str("target"), row.position, message);
        EXPECT_EQ(operationLines(sim.lastRequest(24)),
                  (std::vector<std::string>{zx("1.0.10175.1.3.0.5", {"moved"}),
                                            std::string(row.key) + "target", "zO7"}))
            << row.key;
    }
}

TEST_F(XnJobTest, FailedSubmissionsReportTheServersTextAndMakeNoJob)
{
    const std::string a = sim.clientFile("a.txt", "x");
    // Disabling p2 first makes the third case a refusal; disable's result is checked so a failure
    // there is not mistaken for the case's.
    XnPrinter p2;
    p2.setObjectName(Str("p2"));
    Str disabled;
    ASSERT_EQ(p2.disable(disabled), 0) << disabled.ptr();
    struct Case {
        const char* what;
        const char* printer;
        std::string file;
        const char* server; // the server's message number, when the case has one
    } cases[] = {
        {"unknown printer", "nosuch", a, "5010-002 "},
        {"missing document file", "p1", sim.clientFile("gone", "") + ".missing", nullptr},
        {"disabled printer", "p2", a, "5010-613 Printer p2 is not accepting jobs."},
    };
    for (const Case& c : cases) {
        XnJob job;
        job.createAttribute(Str((std::string("1.0.10175.1.3.1.43 = ") + c.printer).c_str()));
        job.appendDocument(document(c.file));
        Str message;
        EXPECT_NE(job.print(message, 0), 0) << c.what;
        EXPECT_FALSE(message.isEmpty()) << c.what;
        if (c.server) {
            EXPECT_NE(std::string(message.ptr()).find(c.server), std::string::npos)
                << c.what << ": " << message.ptr();
        }
        // None of the failures leaves a job id on the job.
        EXPECT_EQ(firstValue(job, JOB_ID), "<missing>") << c.what;
    }
    // rfind from position 0 tests for the prefix: no simulator log line may start with "job ", so
    // none of the three cases made a job.
    for (const std::string& line : sim.log())
        EXPECT_NE(line.rfind("job ", 0), 0u) << line;
}

// A document whose file the server never asked for did not leave: print fails with 617 (file
// transfer failed) and a message that names it, though the reply's attributes are kept. A file
// asked for by its name alone (type 5) counts as asked for; a job without documents sends none.
TEST_F(XnJobTest, ADocumentTheServerNeverAskedForFailsThePrint)
{
    const std::string a = sim.clientFile("a.txt", "first\n");
    const std::string b = sim.clientFile("b.txt", "second\n");
    // Builds and prints a job to p1; every script below returns job id 7, and the job must keep it
    // even when the print fails.
    auto print = [&](const std::vector<std::string>& files, Str& message) {
        XnJob job;
        job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
        for (const std::string& file : files)
            job.appendDocument(document(file));
        const int rc = job.print(message, 0);
        EXPECT_EQ(firstValue(job, JOB_ID), "7") << "the reply's attributes are kept";
        return rc;
    };
    const std::string reply = "  out " + std::string(JOB_ID) + " = 7\\n\n";
    Str message;
    // No file line at all: the first document was never asked for, so print returns 617 with the
    // full message naming a.
    sim.sim.setScript("rule command 10\n" + reply);
    EXPECT_EQ(print({a}, message), 617);
    EXPECT_EQ(std::string(message.ptr()), "The server did not ask for the document " + a +
                                              ": it was not sent, so it is not "
                                              "printed.");
    // Only a is asked for, so the message names b, the document that stayed behind.
    sim.sim.setScript("rule command 10\n  file 3 " + a + "\n" + reply);
    message = "";
    EXPECT_EQ(print({a, b}, message), 617);
    EXPECT_NE(std::string(message.ptr()).find("document " + b + ":"), std::string::npos)
        << message.ptr();
    // b asked for by type 5 counts as asked for, so the print succeeds; a job without documents
    // needs no request for a file.
    sim.sim.setScript("rule command 10\n  file 3 " + a + "\n  file 5 " + b + "\n" + reply);
    message = "";
    EXPECT_EQ(print({a, b}, message), 0) << message.ptr();
    EXPECT_EQ(print({}, message), 0) << message.ptr();
}

// A print is refused only by the server's own answer to the whole request, read to its end: a
// failure on the way there or back (no server, a connection that breaks, a time-out, an upload
// that fails, a document never asked for) is none, whatever text came before it. Each row prints
// a job the server has just refused (or has just taken), so what the print before found is
// never what this one tells.
TEST_F(XnJobTest, OnlyTheServersWholeAnswerRefusesAPrint)
{
    // closedPort gives a port where nothing listens, used by the "no server" row.
    const std::string a = sim.clientFile("a.txt", "x");
    const std::string closed = std::to_string(closedPort());
    const struct {
        const char* what;
        const char* printer;
        std::string script;
        bool down; // the server address names a port where nothing listens
        bool printed;
        bool refused;
    } rows[] = {
        {"printed", "p1", "", false, true, false},
        {"unknown printer", "nosuch", "", false, false, true},
        {"refused after the upload", "p1",
         "rule command 10\n  file 3 " + a + "\n  err 5010-999 No.\\n\n", false, false, true},
        {"no server", "p1", "", true, false, false},
        {"closed after the request", "p1", "rule command 10\n  close\n", false, false, false},
        {"refusal cut short", "p1", "rule command 10\n  err 5010-999 No.\\n\n  close\n", false,
         false, false},
        {"silent after the request", "p1", "rule command 10\n  stall\n", false, false, false},
        {"never asked for", "p1", "rule command 10\n  end\n", false, false, false},
        {"upload broken", "p1", "rule command 10\n  ask 3 " + a + "\n  close\n", false, false,
         false},
    };
    // Deletes the destination before creating it again, so the job carries one destination, the
    // new printer.
    auto toPrinter = [](XnJob& job, const char* printer) {
        job.deleteAttribute(Str("1.0.10175.1.3.1.43"));
        job.createAttribute(Str((std::string("1.0.10175.1.3.1.43 = ") + printer).c_str()));
    };
    Socket::setSelectTimeout(seamTimeout);
    for (const auto& row : rows) {
        // Each row runs twice, after a refused print and after a taken one, so printRefused must
        // report this print and not the one before.
        for (const bool refusedBefore : {true, false}) {
            SCOPED_TRACE(std::string(row.what) +
                         (refusedBefore ? ", after a refusal" : ", after a print taken"));
            XnJob job;
            job.appendDocument(document(a));
            Str message;
            // An empty script lets the simulator answer the first print in its usual way, taking
            // it for p1 and refusing it for nosuch.
            sim.sim.setScript("");
            toPrinter(job, refusedBefore ? "nosuch" : "p1");
            ASSERT_EQ(job.print(message, 0) != 0, refusedBefore) << message.ptr();
            ASSERT_EQ(job.printRefused(), refusedBefore) << message.ptr();

            sim.sim.setScript(row.script);
            if (row.down)
                XnObject::setRemoteHostAddress(Str("127.0.0.1"), Str(closed.c_str()));
            toPrinter(job, row.printer);
            message = "";
            EXPECT_EQ(job.print(message, 0) == 0, row.printed) << message.ptr();
            EXPECT_EQ(job.printRefused(), row.refused) << message.ptr();
            XnObject::setRemoteHostAddress(Str("127.0.0.1"), sim.port());
        }
    }
    Socket::setSelectTimeout(100000);
}

TEST_F(XnJobTest, StreamedDocumentTravelsInBlocksOnItsOwnConnection)
{
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p2"));
    // Only the destination of the job's attributes travels with a streamed document.
    job.createAttribute(Str("1.0.10175.1.3.1.1 = 'not sent'"));
    // An announced attribute: the server answers it before it asks for the content.
    XnDocument d = document("streamed.ps", {"1.3.57.0.4.3.3.999.10 = a"});
    Str message;
    ASSERT_EQ(job.openDocument(d, message), 0) << message.ptr();

    // 3 * 28672 + 11 = 86027 bytes, written in slices of 28672: three full blocks and one of 11,
    // which the simulator records as "28672x3,11".
    const std::string content = pattern(3 * 28672 + 11, 7); // larger than the protocol's buffer
    for (std::size_t at = 0; at < content.size(); at += 28672) {
        std::string block = content.substr(at, 28672);
        ASSERT_EQ(job.writeDocument(block.data(), static_cast<long>(block.size()), message), 0);
    }
    ASSERT_EQ(job.closeDocument(message), 0) << message.ptr();

    const std::vector<JobSimulator::Upload> uploads = sim.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].kind, "blocks");
    EXPECT_EQ(uploads[0].blocks, "28672x3,11");
    EXPECT_EQ(uploads[0].name, "streamed.ps");
    EXPECT_TRUE(uploads[0].bytes == content) << uploads[0].bytes.size();
    const std::vector<std::string> expected = {zx("1.0.10175.1.3.1.43", {"p2"}),
                                               zx("1.3.57.0.4.3.3.999.10", {"a"}),
                                               "zS1.0.10175.1.6.41.23", "zfstreamed.ps"};
    // Request code 19 carries the destination, the document's attribute, a fixed line and "zf"
    // with the document's name.
    EXPECT_EQ(operationLines(sim.lastRequest(19)), expected);
    // The request goes as it was made: no identity line is put behind its first line.
    EXPECT_EQ(sim.lastRequest(19).find("1.3.57.0.4.2.7.0.5"), std::string::npos);

    // The stream is over: more data is refused, a second close does nothing.
    char byte = 'x';
    // After closeDocument the stream is over: a further write returns 452 and a second close
    // returns 0.
    EXPECT_EQ(job.writeDocument(&byte, 1, message), 452);
    EXPECT_EQ(job.closeDocument(message), 0);
}

TEST_F(XnJobTest, StreamRefusesWritesWithoutAnOpenDocumentAndBadBlockLengths)
{
    XnJob job;
    Str message;
    char byte = 'x';
    // Without an open document a write returns 452 with a message, and close still returns 0.
    EXPECT_EQ(job.writeDocument(&byte, 1, message), 452);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(job.closeDocument(message), 0);

    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    ASSERT_EQ(job.openDocument(document("d.txt"), message), 0) << message.ptr();
    // Lengths the 4-byte block header cannot carry, and data that is not there.
    EXPECT_EQ(job.writeDocument(&byte, 0x7fffffffL, message), 452);
    EXPECT_EQ(job.writeDocument(&byte, -1, message), 452);
    EXPECT_EQ(job.writeDocument(nullptr, 10, message), 452);
    // The stream is still good; the refusals' text does not spoil its end.
    ASSERT_EQ(job.writeDocument(&byte, 1, message), 0);
    ASSERT_EQ(job.closeDocument(message), 0) << message.ptr();
    ASSERT_EQ(sim.uploads().size(), 1u);
    EXPECT_EQ(sim.uploads()[0].bytes, "x");
}

TEST_F(XnJobTest, FailedOpenLeavesNoConnectionBehind)
{
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    Str message;
    ASSERT_EQ(job.openDocument(document("first.txt"), message), 0) << message.ptr();

    // The server refuses the next document: its text is the message, and nothing stays open.
    XnJob refused;
    refused.createAttribute(Str("1.0.10175.1.3.1.43 = nosuch"));
    // A refused open returns 1 with the server's text naming nosuch; this job then has no stream,
    // so its write returns 452.
    EXPECT_EQ(refused.openDocument(document("x.txt"), message), 1);
    EXPECT_NE(std::string(message.ptr()).find("nosuch"), std::string::npos) << message.ptr();
    char none = 'x';
    EXPECT_EQ(refused.writeDocument(&none, 1, message), 452);

    // The server is gone: the next open fails, and writing reports an error, not a crash.
    sim.sim.stop();
    EXPECT_NE(job.openDocument(document("second.txt"), message), 0);
    char byte = 'x';
    EXPECT_EQ(job.writeDocument(&byte, 1, message), 452);
    EXPECT_EQ(job.closeDocument(message), 0);
}

TEST_F(XnJobTest, SecondOpenReplacesTheFirstStream)
{
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    Str message;
    ASSERT_EQ(job.openDocument(document("first.txt"), message), 0) << message.ptr();
    // The second open closes the first connection; the simulator logs "closed 1", and only the
    // second document's upload is recorded.
    ASSERT_EQ(job.openDocument(document("second.txt"), message), 0) << message.ptr();
    char data[] = "two";
    ASSERT_EQ(job.writeDocument(data, 3, message), 0);
    ASSERT_EQ(job.closeDocument(message), 0) << message.ptr();
    // The first connection was closed, so the simulator gave up on it.
    EXPECT_NE(sim.sim.waitForLog("closed 1"), "");
    const std::vector<JobSimulator::Upload> uploads = sim.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "second.txt");
    EXPECT_EQ(uploads[0].bytes, "two");
}

TEST_F(XnJobTest, AddedDocumentsJoinAJobTheServerHolds)
{
    const std::string a = sim.clientFile("a.txt", "first");
    const std::string b = sim.clientFile("b.txt", "added");
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    job.appendDocument(document(a));
    Str message;
    // create makes a job the server holds; a separate job object named by its id then adds a
    // document to it.
    ASSERT_EQ(job.create(message), 0) << message.ptr();
    const std::string id = firstValue(job, JOB_ID);

    std::unique_ptr<XnJob> named(namedJob(id));
    named->createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    ASSERT_EQ(named->addDocument(document(b, {"1.0.10175.1.3.1.107 = 2"}), message), 0)
        << message.ptr();
    // addDocument sends the document without adding it to the job's own list.
    EXPECT_EQ(named->getNumDocuments(), 0);
    // Request code 19: the destination, the document's attribute, "zf" with the document path,
    // then "zO" with the job id.
    const std::vector<std::string> expected = {
        zx("1.0.10175.1.3.1.43", {"p1"}), zx("1.0.10175.1.3.1.107", {"2"}), "zf" + b, "zO" + id};
    EXPECT_EQ(operationLines(sim.lastRequest(19)), expected);
    ASSERT_EQ(sim.uploads().size(), 2u);
    EXPECT_EQ(sim.uploads()[1].bytes, "added");
    // Closing the job, which create left open, must succeed after the addition.
    ASSERT_EQ(named->close(message), 0) << message.ptr();
}

TEST_F(XnJobTest, HoldReleaseAndCancelChangeTheJobsState)
{
    const std::string id = printOn("p1", {document(sim.clientFile("a.txt", "x"))});
    ASSERT_EQ(stateOf(id), "pending");
    Str message;
    struct Step {
        // A set of the hold attribute moves the job to "held" and then back to "pending"; the null
        // row destroys it instead.
        const char* hold; // value of the hold attribute, or null to cancel
        const char* state;
    } steps[] = {
        {"1.3.57.0.4.3.6.999.6", "held"},
        {"1.3.57.0.4.3.6.999.7", "pending"},
        {nullptr, "<not listed>"}, // a cancelled job leaves its printer's list
    };
    for (const Step& step : steps) {
        std::unique_ptr<XnJob> job(namedJob(id));
        if (step.hold) {
            job->createAttribute(Str((std::string("1.0.10175.1.3.1.32 = ") + step.hold).c_str()));
            ASSERT_EQ(job->set(message), 0) << message.ptr();
        } else {
            ASSERT_EQ(job->destroy(message), 0) << message.ptr();
        }
        EXPECT_EQ(stateOf(id), step.state);
    }
    // The last code 3 request is the destroy: the class line, "zFno" and the job's name.
    EXPECT_EQ(operationLines(sim.lastRequest(3)),
              (std::vector<std::string>{"zc1.0.10175.1.3.1", "zFno", "zO" + id}));

    std::unique_ptr<XnJob> unknown(namedJob("999"));
    // Destroying a job the server does not know returns 1 with a message naming it.
    EXPECT_EQ(unknown->destroy(message), 1);
    EXPECT_NE(std::string(message.ptr()).find("999"), std::string::npos);
}

TEST_F(XnJobTest, DestroySendsTheOperationMessageUnlessDefaultAndTheDetail)
{
    const std::string id = printOn("p1", {document(sim.clientFile("a.txt", "x"))});
    std::unique_ptr<XnJob> job(namedJob(id));
    // Both attributes are sent between the class line and "zFno", in the order they were created.
    job->createAttribute(Str("1.0.10175.1.3.0.5 = 'too late'"));
    job->createAttribute(Str("1.0.10175.1.3.1.38 = 1"));
    Str message;
    ASSERT_EQ(job->destroy(message), 0) << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(3)),
              (std::vector<std::string>{"zc1.0.10175.1.3.1", zx("1.0.10175.1.3.0.5", {"too late"}),
                                        zx("1.0.10175.1.3.1.38", {"1"}), "zFno", "zO" + id}));

    // The cancelled job has left the server: the second cancel is of another job.
    const std::string other = printOn("p1", {document(sim.clientFile("b.txt", "y"))});
    std::unique_ptr<XnJob> again(namedJob(other));
    // setToDefaultValue(1) marks the attribute as defaulted; its line is then left out of the
    // destroy request.
    AttributeString defaulted = attr("1.0.10175.1.3.0.5", {"x"});
    defaulted.setToDefaultValue(1);
    again->setUniqueAttribute(defaulted);
    ASSERT_EQ(again->destroy(message), 0) << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(3)),
              (std::vector<std::string>{"zc1.0.10175.1.3.1", "zFno", "zO" + other}));
}

TEST_F(XnJobTest, ReorderPromoteAndResubmitMoveTheJob)
{
    const std::string file = sim.clientFile("a.txt", "x");
    const std::string first = printOn("p2", {document(file)});
    const std::string second = printOn("p2", {document(file)});
    Str message;

    std::unique_ptr<XnJob> job(namedJob(second));
    // Reordering second before first sends only the key line and the job's name under code 24, and
    // the printer's query then lists second first.
    ASSERT_EQ(job->reorder(Str(first.c_str()), XnObject::SCHEDULE_BEFORE, message), 0)
        << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(24)),
              (std::vector<std::string>{"zb" + first, "zO" + second}));
    XnPrinter p2;
    p2.setObjectName(Str("p2"));
    SimpleStorage<XnJob*> jobs;
    ASSERT_EQ(p2.queryJobs(jobs, message), 0);
    ASSERT_EQ(jobs.getNumElems(), 2);
    XnJob* head = nullptr;
    jobs.getNthElem(1, head);
    EXPECT_EQ(firstValue(*head, JOB_ID), second);
    // The query's job objects belong to the test and are deleted here.
    for (int i = 1; i <= jobs.getNumElems(); ++i) {
        XnJob* j = nullptr;
        jobs.getNthElem(i, j);
        delete j;
    }

    // Outside the positions: refused, nothing sent.
    const std::size_t before = sim.requests().size();
    message = "kept";
    // 5 is outside the positions tested above, so reorder returns 4 and no request is recorded.
    EXPECT_EQ(job->reorder(Str(first.c_str()), static_cast<XnObject::ScheduleJob_t>(5), message),
              4);
    EXPECT_EQ(sim.requests().size(), before);

    message = "";
    // promote sends under code 11 nothing but the job's name.
    ASSERT_EQ(job->promote(message), 0) << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(11)), (std::vector<std::string>{"zO" + second}));

    // Resubmission names the target first and the job after it.
    ASSERT_EQ(job->resubmit(Str("p1"), message), 0) << message.ptr();
    EXPECT_EQ(operationLines(sim.lastRequest(13)),
              (std::vector<std::string>{"zc1.0.10175.1.3.1", "zOp1", "zO" + second}));
    EXPECT_EQ(stateOf(second, "p1"), "pending");
    EXPECT_EQ(stateOf(second, "p2"), "<not listed>");
}

// Jobs moved into the same place again and again (each move halves the room there, until the
// server spreads its order out again) keep exactly the order the moves asked for.
TEST_F(XnJobTest, JobsMovedIntoOnePlaceAgainAndAgainKeepTheirOrder)
{
    const std::string file = sim.clientFile("a.txt", "x");
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(printOn("p2", {document(file)}));
    // queueOf gives p2's job ids in order; the four printed jobs must be its last four.
    std::vector<std::string> queue = queueOf("p2");
    ASSERT_EQ(std::vector<std::string>(queue.end() - 4, queue.end()), ids);
    const struct {
        XnObject::ScheduleJob_t position;
        std::string pivot;
        std::vector<std::string> moved; // in turn, again and again
    } phases[] = {
        {XnObject::SCHEDULE_BEFORE, ids[3], {ids[0], ids[1], ids[2]}},
        {XnObject::SCHEDULE_AFTER, ids[0], {ids[1], ids[2], ids[3]}},
    };
    for (const auto& phase : phases) {
        // 80 moves per phase, cycling through the three moved jobs; each move is applied to the
        // local queue too (erase the job, then insert it before the pivot, or just after it for
        // SCHEDULE_AFTER), and the server's whole queue must match after every move.
        for (int move = 0; move < 80; ++move) {
            const std::string& moved = phase.moved[move % phase.moved.size()];
            SCOPED_TRACE("move " + std::to_string(move) + ": job " + moved);
            std::unique_ptr<XnJob> job(namedJob(moved));
            Str message;
            ASSERT_EQ(job->reorder(Str(phase.pivot.c_str()), phase.position, message), 0)
                << message.ptr();
            queue.erase(std::find(queue.begin(), queue.end(), moved));
            auto at = std::find(queue.begin(), queue.end(), phase.pivot);
            queue.insert(phase.position == XnObject::SCHEDULE_AFTER ? at + 1 : at, moved);
            ASSERT_EQ(queueOf("p2"), queue);
        }
    }
    // A job printed after the moves comes last.
    queue.push_back(printOn("p2", {document(file)}));
    EXPECT_EQ(queueOf("p2"), queue);
}

// A move the server cannot make (against no job, against the job itself, to no printer, of no
// job) is refused with the server's reason, and the queues stay as they were.
TEST_F(XnJobTest, MovesTheServerCannotMakeAreRefusedAndMoveNothing)
{
    const std::string file = sim.clientFile("a.txt", "x");
    const std::string first = printOn("p2", {document(file)});
    const std::string second = printOn("p2", {document(file)});
    const std::vector<std::string> p1 = queueOf("p1"), p2 = queueOf("p2");
    const struct {
        std::string job;
        XnObject::ScheduleJob_t position;
        // For the last row the target is empty, which runs resubmit to nosuch instead of a
        // reorder.
        std::string target; // empty: a resubmission to nosuch
        std::string reason;
    } rows[] = {
        {second, XnObject::SCHEDULE_BEFORE, "999",
         "5010-013 Cannot reorder job " + second + " against 999."},
        {second, XnObject::SCHEDULE_AFTER, second,
         "5010-013 Cannot reorder job " + second + " against " + second + "."},
        {second, XnObject::SCHEDULE_KEY_S, first,
         "5010-013 Cannot reorder job " + second + " against " + first + "."},
        {second, XnObject::SCHEDULE_ON_PRINTER, "nosuch", "5010-002 Printer nosuch not found."},
        {"999", XnObject::SCHEDULE_BEFORE, first, "5010-002 Job 999 not found."},
        {second, XnObject::SCHEDULE_AFTER, "", "5010-002 Printer nosuch not found."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        std::unique_ptr<XnJob> job(namedJob(row.job));
        Str message;
        // Each move fails with the server's reason text, and both queues must equal the lists read
        // before any of them.
        const int rc = row.target.empty()
                           ? job->resubmit(Str("nosuch"), message)
                           : job->reorder(Str(row.target.c_str()), row.position, message);
        EXPECT_NE(rc, 0);
        EXPECT_NE(std::string(message.ptr()).find(row.reason), std::string::npos)
            << message.ptr();
        EXPECT_EQ(queueOf("p1"), p1);
        EXPECT_EQ(queueOf("p2"), p2);
    }
}

TEST_F(XnJobTest, DocumentListKeepsCopiesInOrder)
{
    XnJob job;
    for (const char* name : {"one", "two", "three"})
        ASSERT_EQ(job.appendDocument(document(name)), 0);
    XnDocument out = document("untouched");
    // Documents are counted from 1: indexes 0 and 4 return -1 and leave out untouched, and index 2
    // gives "two".
    EXPECT_EQ(job.getNthDocument(0, out), -1);
    EXPECT_EQ(job.getNthDocument(4, out), -1);
    EXPECT_STREQ(out.getObjectName().ptr(), "untouched");
    ASSERT_EQ(job.getNthDocument(2, out), 0);
    EXPECT_STREQ(out.getObjectName().ptr(), "two");
    job.removeDocuments();
    EXPECT_EQ(job.getNumDocuments(), 0);
    // A job refuses enable, disable and removeAllJobs with 4 and leaves the message as it was.
    Str message("kept");
    EXPECT_EQ(job.enable(message), 4);
    EXPECT_EQ(job.disable(message), 4);
    EXPECT_EQ(job.removeAllJobs(message), 4);
    EXPECT_STREQ(message.ptr(), "kept");
}

TEST_F(XnJobTest, AsynchronousPrintReportsTheEndThroughThePrintCallback)
{
    // A 120000-byte file; print(message, 1) returns at once, with an emptied message, and the
    // callback reports the end.
    const std::string a = sim.clientFile("a.txt", pattern(120000, 3));
    XnJob job;
    job.createAttribute(Str("1.0.10175.1.3.1.43 = p1"));
    job.appendDocument(document(a));
    struct Seen {
        std::mutex lock;
        std::condition_variable ended;
        int finalState = 0;
        int largestFile = 0;
    } seen;
    // The callback is a lambda without captures, so it converts to a plain function pointer; it
    // reaches Seen only through the data pointer, under the mutex, and flags state 3 as the end
    // while keeping the largest file number seen.
    job.setPrintCallback(
        [](void* data, int state, int file, int, int) {
            auto* s = static_cast<Seen*>(data);
            std::lock_guard<std::mutex> guard(s->lock);
            s->largestFile = std::max(s->largestFile, file);
            if (state == 3) {
                s->finalState = 3;
                s->ended.notify_all();
            }
            return 0;
        },
        &seen);
    Str message("emptied");
    ASSERT_EQ(job.print(message, 1), 0);
    EXPECT_TRUE(message.isEmpty());
    {
        std::unique_lock<std::mutex> guard(seen.lock);
        ASSERT_TRUE(seen.ended.wait_for(guard, std::chrono::seconds(60),
                                        [&] { return seen.finalState == 3; }));
        // One document, so the largest file number reported is 1.
        EXPECT_EQ(seen.largestFile, 1);
    }
    int result = -5;
    // wait collects the worker's result after the callback has reported the end: 0, with one
    // upload recorded.
    ASSERT_EQ(job.wait(0, result, message), 0);
    EXPECT_EQ(result, 0) << message.ptr();
    ASSERT_EQ(sim.uploads().size(), 1u);
}

} // namespace

namespace
{

TEST_F(XnJobTest, ListAttributesRefreshesTheJobFromTheServer)
{
    // The server's job has two documents, a.txt and b.txt, on p1.
    const std::string id = printOn(
        "p1", {document(sim.clientFile("a.txt", "a")), document(sim.clientFile("b.txt", "b"))});
    XnJob job;
    job.setObjectName(Str(id.c_str()));
    job.setBindingName(Str("p1"));
    job.createAttribute(Str("1.0.10175.1.3.1.1 = stale"));
    job.appendDocument(document("stale.txt"));
    char** names = nullptr;
    int count = 0;
    char* out = nullptr;
    Str message;
    // listAttributes with no names requested replaces the job's stale name attribute and stale
    // document with the server's: the name becomes "a.txt" and the document count 2.
    ASSERT_EQ(job.listAttributes(names, 0, 0, count, out, message), 0) << message.ptr();
    EXPECT_EQ(firstValue(job, JOB_ID), id);
    EXPECT_EQ(firstValue(job, "1.0.10175.1.3.1.1"), "a.txt");
    EXPECT_EQ(job.getNumDocuments(), 2);

    // Nothing found: the job stays as it was.
    XnJob missing;
    missing.setObjectName(Str("999"));
    missing.setBindingName(Str("p1"));
    missing.createAttribute(Str("1.0.10175.1.3.1.1 = kept"));
    // No job 999 exists, so the job keeps its own name attribute, "kept".
    missing.listAttributes(names, 0, 0, count, out, message);
    EXPECT_EQ(firstValue(missing, "1.0.10175.1.3.1.1"), "kept");
}

} // namespace

// Taking a document over gives what a copy gives (identity, attributes and values in order,
// lookups by name) and drops what the receiver held before; a document that is not there
// changes nothing.
TEST(XnJobDocuments, TakingADocumentOverGivesWhatACopyGives)
{
    XnJob job;
    XnDocument first;
    first.setObjectName(Str("first.txt"));
    first.createAttribute(Str("1.0.10175.1.3.15.0 = 1"));
    XnDocument second;
    second.setObjectName(Str("second.txt"));
    second.createAttribute(Str("1.0.10175.1.3.15.0 = 2"));
    second.createAttribute(Str("1.0.10175.1.3.1.107 = \"8\" \"9\" \"10\""));
    second.createAttribute(Str("1.0.10175.1.3.15.9 = \"\""));
    ASSERT_EQ(job.appendDocument(first), 0);
    ASSERT_EQ(job.appendDocument(second), 0);

    XnDocument copied;
    ASSERT_EQ(job.getNthDocument(2, copied), 0);
    XnDocument taken;
    taken.createAttribute(Str("1.0.10175.1.3.15.5 = stale"));
    // takeNthDocument fills taken as getNthDocument filled copied, in the same attribute order,
    // and drops the stale attribute taken held before.
    ASSERT_EQ(job.takeNthDocument(2, taken), 0);
    EXPECT_EQ(attributesOf(taken), attributesOf(copied));
    EXPECT_EQ(attributesOf(taken),
              "1.0.10175.1.3.15.0=2;1.0.10175.1.3.1.107=8|9|10;1.0.10175.1.3.15.9=;");
    EXPECT_STREQ(taken.getObjectName().ptr(), "second.txt");
    EXPECT_STREQ(taken.getObjectClasss().ptr(), XnDocument::CLASS_OID);
    EXPECT_EQ(firstValue(taken, "1.0.10175.1.3.1.107"), "8");
    EXPECT_EQ(firstValue(taken, "1.0.10175.1.3.15.0"), "2");
    EXPECT_EQ(firstValue(taken, "1.0.10175.1.3.15.5"), "<missing>");
    // Taking a document leaves the job's list at two.
    EXPECT_EQ(job.getNumDocuments(), 2);

    // Indexes 3 and 0 return -1 and leave taken as it was, with its three attributes.
    EXPECT_EQ(job.takeNthDocument(3, taken), -1);
    EXPECT_EQ(job.takeNthDocument(0, taken), -1);
    EXPECT_STREQ(taken.getObjectName().ptr(), "second.txt");
    EXPECT_EQ(taken.getNumAttributes(), 3);

    // Taking the first document over the second's contents leaves only the first's attribute and
    // name.
    ASSERT_EQ(job.takeNthDocument(1, taken), 0);
    EXPECT_EQ(attributesOf(taken), "1.0.10175.1.3.15.0=1;");
    EXPECT_STREQ(taken.getObjectName().ptr(), "first.txt");
    EXPECT_EQ(firstValue(taken, "1.0.10175.1.3.15.0"), "1");
    EXPECT_EQ(firstValue(taken, "1.0.10175.1.3.1.107"), "<missing>");
}
