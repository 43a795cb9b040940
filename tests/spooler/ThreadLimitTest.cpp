// The spooler program and the job list under a limit on the threads their user may have
// (RLIMIT_NPROC, as `prlimit --nproc`, a shell's `ulimit -u` or a service manager sets it), run
// as a user of the test's own that has no other process. At every limit a thread that cannot
// start ends in words, never in a hang or a bare system text: a document is printed, or kept
// and named with the reason.
#include "MonitorWorkspace.h"
#include "SimulatorProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using ::testing::HasSubstr;
using ::testing::Not;

class ThreadLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to run the programs as a user of the test's own";
        ASSERT_TRUE(sim.start());
        ws.setConfiguration("InstallPath", ws.path("install"));
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
        ws.write("doc", "the document");
        ws.write("script", "frame 128: click 57665\n");
        for (const char* folder : {"", "/spool", "/install", "/runtime"}) {
            std::filesystem::create_directories(ws.dir() + folder);
            ASSERT_EQ(::chmod((ws.dir() + folder).c_str(), 0777), 0);
        }
        for (const char* file : {"registry", "doc", "script"})
            ASSERT_EQ(::chmod(ws.path(file).c_str(), 0666), 0);
    }

    // The program with its arguments, as the test's user under the thread limit; a run still
    // going after a minute is ended (exit code 137).
    ProgramResult runLimited(int threads, const std::string& program, const std::string& args)
    {
        ProgramRun run;
        run.path = "/bin/sh";
        run.args = {"-c", "exec timeout -s KILL 60 setpriv --reuid=" + user + " --regid=" + user +
                              " --clear-groups prlimit --nproc=" + std::to_string(threads) +
                              " '" XN_BINARY_DIR "/" + program + "' " + args};
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.environment["XNBASE"] = ws.dir();
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        run.environment["XDG_RUNTIME_DIR"] = ws.path("runtime");
        run.environment["XN_UI_SCRIPT"] = ws.path("script");
        run.environment["XN_UI_LOG"] = ws.path("ui.log");
        // The leak checker of a sanitized build needs a thread of its own at exit, which the
        // limit may not leave it.
        run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        return run.run();
    }

    // A user no other process runs as, so that the limit counts this test's threads alone.
    const std::string user = std::to_string(61000 + getpid() % 3000);
    MonitorWorkspace ws;
    SimulatorProcess sim;
};

TEST_F(ThreadLimitTest, APrintThatCannotHaveItsThreadsKeepsAndNamesItsJob)
{
    bool printed = false;
    for (int threads = 1; threads <= 12; ++threads) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const ProgramResult run =
            runLimited(threads, "xnspool", "print --port LV1: --user tester " + ws.path("doc"));
        ASSERT_THAT(run.exitCode, ::testing::AnyOf(0, 1)) << run.err;
        EXPECT_THAT(run.err, Not(HasSubstr("xnspool: Resource temporarily unavailable")));
        if (run.exitCode == 0) {
            printed = true;
            EXPECT_TRUE(ws.spoolFiles().empty());
            continue;
        }
        EXPECT_THAT(run.err, HasSubstr("cannot start"));
        EXPECT_THAT(run.err, ::testing::AnyOf(HasSubstr("nothing was printed"),
                                              HasSubstr("was not printed")));
        // Every document left in the spool folder is named as kept.
        for (const std::string& kept : ws.spoolFiles()) {
            EXPECT_THAT(run.err, HasSubstr(ws.spoolDir() + "/" + kept + " is kept"));
            std::filesystem::remove(ws.spoolDir() + "/" + kept);
        }
    }
    EXPECT_TRUE(printed) << "no limit let the document print";
}

TEST_F(ThreadLimitTest, AJobListThatCannotHaveItsThreadsEndsInWords)
{
    bool shown = false;
    for (int threads = 1; threads <= 12; ++threads) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        const ProgramResult run =
            runLimited(threads, "lujobs", "127.0.0.1 " + sim.portText() + " p1");
        ASSERT_THAT(run.exitCode, ::testing::AnyOf(0, 1)) << run.err;
        if (run.exitCode == 0) {
            shown = true;
            continue;
        }
        EXPECT_THAT(run.err, HasSubstr("lujobs: no window can be shown: a thread that shows "
                                       "them cannot start (Resource temporarily unavailable)"));
    }
    EXPECT_TRUE(shown) << "no limit let the job list show";
}

} // namespace
