#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FaultHooks.h"
#include "ForkedChild.h"
#include "ProcessStart.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Waits for a forked child; one that is still running after the safety time-out is killed and
// counts as held (-1).
int waitForChild(pid_t child)
{
    for (int tenths = 0; tenths < 300; ++tenths) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        usleep(100000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

} // namespace

// "XN_FAIL_AT" belongs to the tests: in a user's program an entry it does not understand is
// said once, under the program's name and with its control characters written out, and
// ignored; the entries it understands still fire, and nothing aborts.
TEST(FaultHooksSetting, FailureEntriesNotUnderstoodAreSaidOnceAndIgnored)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempWorkspace scratch;
    const std::string refused = "Cannot connect to the server 127.0.0.1:" + sim.portText();
    const struct {
        const char* value;
        int exitCode;
        const char* ignored;         // what the statement names as ignored; null: no statement
        const char* shown = nullptr; // the value as the statement shows it; null: as it is
    } rows[] = {
        {"winsock.connect,\x1b]0;owned\x07\x1b[2J\t", 2, "\"\\x1b]0;owned\\x07\\x1b[2J\\x09\"",
         "winsock.connect,\\x1b]0;owned\\x07\\x1b[2J\\x09"},
        {"bogus", 0, "\"bogus\""},
        {"winsock.connect#x", 0, "\"winsock.connect#x\""},
        {"winsock.connect#0", 0, "\"winsock.connect#0\""},
        {"winsock.connect#", 0, "\"winsock.connect#\""},
        {"bogus,winsock.connect,memory.nothing:x", 2, "\"bogus\", \"memory.nothing\""},
        {"winsock.connect", 2, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ProgramRun run;
        run.path = std::string(XN_BINARY_DIR) + "/xnls";
        run.args = {"-P", "p1"};
        run.environment = {{"XNHOST", "127.0.0.1"},
                           {"XN_SOCKET", sim.portText()},
                           {"XN_REGISTRY", scratch.path("registry")},
                           {"XN_FAIL_AT", row.value}};
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
        EXPECT_EQ(result.out.find("p1") != std::string::npos, row.exitCode == 0) << result.out;
        EXPECT_EQ(result.err.find(refused) != std::string::npos, row.exitCode != 0) << result.err;
        if (row.ignored) {
            EXPECT_EQ(occurrences(result.err, "is not understood"), 1u) << result.err;
            EXPECT_EQ(result.err.find_first_of("\x1b\x07\t"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(std::string("xnls: The setting XN_FAIL_AT=\"") +
                                      (row.shown ? row.shown : row.value) + "\" is not understood"),
                      std::string::npos)
                << result.err;
            EXPECT_NE(result.err.find(std::string("; ignored: ") + row.ignored + ".\n"),
                      std::string::npos)
                << result.err;
        } else {
            EXPECT_EQ(result.err.find("not understood"), std::string::npos) << result.err;
        }
    }
}

// A hold point holds a process only while a test stands at both FIFOs: nobody reading "held",
// a "held" that is no FIFO, nobody to write "release", another point named, or a value not
// understood (said once) let the process go on at once.
TEST(FaultHooksSetting, AHoldPointHoldsOnlyWhileATestWaitsAtIt)
{
    TempWorkspace scratch;
    const std::string folder = scratch.dir();
    const std::string held = folder + "/held";
    const std::string release = folder + "/release";
    const struct {
        const char* what;
        std::string value;
        bool heldIsFifo;
        bool testReads; // a reader of "held" while the point is reached
        bool said;      // the value is not understood
    } rows[] = {
        {"nobody reads held", "log.measured:" + folder, true, false, false},
        {"held is a plain file", "log.measured:" + folder, false, false, false},
        {"nobody writes release", "log.measured:" + folder, true, true, false},
        {"no folder", "log.measured", true, true, true},
        {"another point", "log.rotating:" + folder, true, true, false},
        {"no point", ":" + folder, true, true, true},
        {"a time that is no number", "log.measured#x:" + folder, true, true, true},
        {"an empty folder", "log.measured:", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        unlink(held.c_str());
        unlink(release.c_str());
        ASSERT_EQ(row.heldIsFifo ? mkfifo(held.c_str(), 0600) : 0, 0);
        if (!row.heldIsFifo)
            scratch.write("held", "");
        ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
        const int reader = row.testReads ? open(held.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const std::string errors = scratch.path("stderr");
        const pid_t child = forkChild();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            setenv("XN_HOLD_AT", row.value.c_str(), 1);
            PlatformHoldPoint("log.measured");
            PlatformHoldPoint("log.measured");
            endChild(0);
        }
        EXPECT_EQ(waitForChild(child), 0);
        std::string told;
        char c = 0;
        while (reader >= 0 && read(reader, &c, 1) == 1)
            told += c;
        if (reader >= 0)
            close(reader);
        const bool here = !row.said && row.value.rfind("log.measured:", 0) == 0;
        EXPECT_EQ(told, row.testReads && here ? "log.measured\n" : "");
        if (!row.heldIsFifo) {
            EXPECT_EQ(scratch.read("held"), "");
        }
        const std::string said = scratch.read("stderr");
        EXPECT_EQ(occurrences(said, std::string(ProgramName()) + ": The setting XN_HOLD_AT=\"" +
                                        row.value + "\" is not understood"),
                  row.said ? 1u : 0u)
            << said;
    }
}
