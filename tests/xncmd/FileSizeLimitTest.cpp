// The command-line program under a file-size limit ("ulimit -f", set by the shell that starts
// it): a file it cannot grow is a write failure it says, never a silent death.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ClosedPort.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

using ::testing::HasSubstr;

class FileSizeLimitTest : public ::testing::Test
{
protected:
    // The program under a limit of 100 blocks (102,400 bytes), its logs in the workspace.
    ProgramResult limited(const std::string& name, const std::string& args, int port,
                          const std::string& input = "") const
    {
        ProgramRun run;
        run.path = "/bin/sh";
        run.args = {"-c", "ulimit -f 100; exec '" XN_BINARY_DIR "/" + name + "' " + args};
        run.environment = {{"XNHOST", "127.0.0.1"},
                           {"XN_SOCKET", std::to_string(port)},
                           {"XN_REGISTRY", ws.path("registry")},
                           {"XNBASE", ws.dir()},
                           {"XDG_STATE_HOME", ws.path("state")},
                           {"TMPDIR", ws.dir()}};
        run.input = input;
        return run.run();
    }

    TempWorkspace ws;
};

// An error log past the limit: the program still says its own message, and the lost log line
// once, and ends as it would.
TEST_F(FileSizeLimitTest, AnErrorLogThatCannotGrowLosesNotTheMessage)
{
    const std::string log(110 * 1024, 'x');
    ws.write("error.log", log);
    const int port = closedPort();
    const ProgramResult listed = limited("xnls", "-P p1", port);
    EXPECT_EQ(listed.exitCode, 2) << listed.err;
    EXPECT_EQ(listed.err, "xnls: " + ws.dir() +
                              "/error.log cannot be written (File too large): lines meant "
                              "for it are lost\nxnls: Cannot connect to the server "
                              "127.0.0.1:" +
                              std::to_string(port) + ". The connection was refused.\n");
    EXPECT_TRUE(ws.read("error.log") == log);
}

// Standard input that cannot be kept whole in its temporary file is said with the reason, and
// nothing is sent.
TEST_F(FileSizeLimitTest, StandardInputThatCannotBeKeptIsNotSent)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    const ProgramResult printed =
        limited("xnpr", "-P p1 -", sim.port(), std::string(300 * 1024, 's'));
    EXPECT_EQ(printed.exitCode, 1);
    EXPECT_THAT(printed.err,
                HasSubstr("Standard input could not be sent to the server. (keeping it in a "
                          "temporary file in " +
                          ws.dir() + ": File too large)"));
    EXPECT_TRUE(sim.requests().empty());
}

} // namespace
