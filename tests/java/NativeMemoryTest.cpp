// Native memory that runs out under the natives of a real JVM, placed by the allocation seam
// (XN_FAIL_AT "memory.allocate" about one site): the query engine's storages, the printer it
// asks and the attributes it sets there, the job page reader's and the search's standard
// containers, the attributes a native stores on its object, the saved document-attribute list.
// Each failure reaches Java as OServerException with the no-memory text, never as an array
// that passes for the whole answer, and sends nothing that lacks what the caller asked for.
#include <gtest/gtest.h>

#include "JavaProgram.h"
#include "SimulatorProcess.h"

namespace
{

int count(const std::vector<std::pair<int, std::string>>& requests, std::size_t from, int code)
{
    int n = 0;
    for (std::size_t i = from; i < requests.size(); ++i)
        n += requests[i].first == code;
    return n;
}

const int FIND = 7;
const int LIST = 7;
const int PAUSE = 9;
const int JOB_QUERY = 12;
const int SET = 16;

} // namespace

TEST(NativeMemory, EveryAllocationThatFailsRaisesAndSendsNothingIncomplete)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    ASSERT_TRUE(sim.start());
    const struct {
        const char* fail; // XN_FAIL_AT
        const char* step; // of the scenario "memory"
        int neverSent;    // a request code that must not reach the server, or 0
    } cases[] = {
        // The page storage of a find: the find does not go out.
        {"memory.allocate:QueryManager", "printers", FIND},
        // The printer of a job query: the query does not go out.
        {"memory.allocate:QueryManager", "jobs", JOB_QUERY},
        // The requested attributes on that printer, on the first page and on the second.
        {"memory.allocate:QueryManager.attribute", "jobs", JOB_QUERY},
        {"memory.allocate#2:QueryManager.attribute", "jobs", 0},
        // The reader of the first page and of the second: no array of the first page alone.
        {"memory.allocate:JobPage", "jobs", 0},
        {"memory.allocate#2:JobPage", "jobs", 0},
        // A found job that the job storage cannot take (after the object storage, the job
        // storage and the document).
        {"memory.allocate#4:QueryManager", "named jobs", 0},
        // A standard container of the search that throws: no C++ exception leaves the native.
        {"memory.allocate:IdentifierStrings", "printers", 0},
        // An attribute the printer cannot keep: nothing is set, paused or listed without it
        // (the listing without its requested attributes, the pause without its message).
        {"memory.allocate:attribute", "send", SET},
        {"memory.allocate:attribute", "list", LIST},
        {"memory.allocate#2:attribute", "pause", PAUSE},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.fail) + " " + c.step;
        const std::size_t before = sim.requests().size();
        JavaProgram java{{"memory", "127.0.0.1", sim.portText(), c.step},
                         {},
                         {{"CHUNKSIZE", "1"}, {"XN_FAIL_AT", c.fail}}};
        java.mainClass = "Faults";
        const ProgramResult run = java.run();
        ASSERT_EQ(run.exitCode, 0) << label << run.out << run.err;
        EXPECT_FALSE(hasJniWarning(run)) << label << run.out << run.err;
        EXPECT_EQ(lineAfter(run.out, std::string(c.step) + ": "), "OServerException(out of memory)")
            << label << "\n"
            << run.out;
        if (c.neverSent != 0)
            EXPECT_EQ(count(sim.requests(), before, c.neverSent), 0) << label;
        else
            EXPECT_GT(
                count(sim.requests(), before, FIND) + count(sim.requests(), before, JOB_QUERY), 0)
                << label << ": the fault came after the query went out";
    }
}

// A list of document-attribute identifiers that cannot be kept whole is not saved: the list
// before stays in force, and the jobs found afterwards are split by it.
TEST(NativeMemory, DocumentAttributesThatCannotBeKeptLeaveTheListBefore)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"memory", "127.0.0.1", sim.portText(), "save"},
                     {},
                     {{"XN_FAIL_AT", "memory.allocate#2:documentAttributes"}}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    EXPECT_EQ(lineAfter(run.out, "save: "), "OServerException(out of memory)");
    // The document number stays off the jobs and is all their documents keep.
    EXPECT_EQ(lineAfter(run.out, "jobs: "),
              "ok 2: OCommJob(report@1)[1.0.10175.1.3.1.1=report;]"
              " doc[1.0.10175.1.3.15.0=1;] doc[1.0.10175.1.3.15.0=2;]"
              " OCommJob(memo@2)[1.0.10175.1.3.1.1=memo;] doc[1.0.10175.1.3.15.0=1;] errors=");
}
