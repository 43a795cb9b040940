// The frame of the natives from a real JVM with a small heap: an attribute's value count is its
// own claim, and a claim beyond what Java holds fails promptly through every native that reads
// attributes, instead of growing native memory without bound; and a heap with no room left
// makes every native raise, never answer as if nothing had happened.
#include <gtest/gtest.h>

#include "JavaProgram.h"
#include "JobSimulator.h"
#include "SimulatorProcess.h"

TEST(JniBridge, ValueCountsBeyondWhatJavaHoldsRaise)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    JavaProgram java{{"claims", "127.0.0.1", sim.portText()}, {"-Xmx16m"}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.err;
    for (const char* claim : {"huge", "max"}) {
        for (const char* step : {"create job", "set", "find", "print", "add document"}) {
            const std::string label = std::string(step) + " " + claim;
            EXPECT_EQ(lineAfter(run.out, label + ": "), "OServerException(out of memory)") << label;
        }
    }
    // Fewer values than claimed: the attribute's own answer for the missing index.
    EXPECT_EQ(lineAfter(run.out, "overclaiming: ").rfind("IndexOutOfBoundsException(", 0), 0u)
        << run.out;
    EXPECT_EQ(sim.lastRequest(16), "") << "nothing was set";
}

// Each native called once with the heap free, then with the heap full to the last byte: an
// operation the server refuses, attributes sent, the finder, the listing (its answer and a
// server's refusal), printing, adding a document and a connect to a server whose locale
// differs all raise, whatever their way of giving up in a full heap, the first lookups of
// the exception classes among them.
TEST(JniBridge, FullHeapRaisesThroughEveryNative)
{
    SimulatorProcess sim({"--objects", XN_SOURCE_DIR "/tests/java/data/printers.txt"});
    SimulatorProcess mismatched({"--locale", "2"});
    ASSERT_TRUE(sim.start());
    ASSERT_TRUE(mismatched.start());
    JavaProgram java{{"full heap", "127.0.0.1", sim.portText(), mismatched.portText()},
                     {"-Xmx16m"}};
    java.mainClass = "Faults";
    const ProgramResult run = java.run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_FALSE(hasJniWarning(run)) << run.out << run.err;
    const struct {
        const char* step;
        const char* free;
    } steps[] = {
        {"promote", "answered something"},
        {"send", "raised OServerException(out of memory)"},
        {"find", "answered something"},
        {"find jobs", "answered something"},
        {"list", "answered something"},
        {"list refused", "raised OServerException(5010-002 Object nosuch not found.\\u000a)"},
        {"print", "answered something"},
        {"add document", "answered something"},
        {"connect", "answered something"},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(lineAfter(run.out, std::string(s.step) + " free: "), s.free) << s.step;
        const std::string full = lineAfter(run.out, std::string(s.step) + " full: ");
        EXPECT_TRUE(full == "raised OServerException(out of memory)" ||
                    full.rfind("raised OutOfMemoryError(", 0) == 0)
            << s.step << ": " << full;
    }
    // The attributes read in the full heap were not sent.
    for (const std::string& line : sim.log())
        EXPECT_FALSE(line.rfind("request ", 0) == 0 &&
                     line.find(" command=16 ") != std::string::npos)
            << line;
}

// A failure whose text the Java side's table gives (314: the third socket of the process, after
// the connect's probe and event channel, cannot be made) carries that text; with the table's
// class missing it carries the library's own, and the missing class leaves nothing pending
// behind it.
TEST(JniBridge, AMissingTextTableLeavesTheLibrarysText)
{
    JobSimulator sim;
    ASSERT_TRUE(sim.start());
    const std::vector<std::string> scenario = {"Faults", "hidden", "127.0.0.1", sim.portText(),
                                               "add"};
    const struct {
        const char* hidden;
        const char* expected;
    } cases[] = {
        {"none", "OServerException(No socket could be created.)"},
        {"com.norvel.luc.utilities.UGlobal",
         "OServerException(No socket could be created (%PORT%).)"},
    };
    for (const auto& c : cases) {
        JavaProgram java{{c.hidden}, {}, {{"XN_FAIL_AT", "winsock.socket#3"}}};
        java.args.insert(java.args.end(), scenario.begin(), scenario.end());
        java.mainClass = "Hidden";
        const ProgramResult run = java.run();
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_FALSE(hasJniWarning(run)) << c.hidden << run.out << run.err;
        std::string expected = c.expected;
        if (const std::size_t at = expected.find("%PORT%"); at != std::string::npos)
            expected.replace(at, 6, sim.portText());
        const std::string line = lineAfter(run.out, "add: ");
        EXPECT_EQ(line.substr(0, line.find(" suppressing ")), expected) << c.hidden;
    }
}
