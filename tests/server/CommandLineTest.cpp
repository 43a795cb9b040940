// The command lines of the simulator (xnsim) and of its benchmark (xnbench): --help is the
// usage on standard output and exit 0, starting nothing; what is not understood is refused with
// the usage on standard error and exit 2; a port the simulator cannot have is said with the
// system's reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

ProgramResult run(const std::string& program, std::vector<std::string> args)
{
    ProgramRun r;
    r.path = std::string(XN_BINARY_DIR) + "/" + program;
    r.args = std::move(args);
    // Every run here must end by itself; a simulator that goes on serving is told in seconds.
    r.timeLimit = std::chrono::seconds(30);
    return r.run();
}

TEST(CommandLine, HelpIsTheUsageAndWhatIsNotUnderstoodIsRefused)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string problem; // the first line on standard error; empty for --help
    } cases[] = {
        {"xnsim", {"--help"}, 0, ""},
        {"xnsim", {"--port", "0", "-h"}, 0, ""},
        {"xnsim", {"--port", "abc"}, 2, "bad value for --port: abc"},
        {"xnsim", {"--port", "65536"}, 2, "bad value for --port: 65536"},
        {"xnsim", {"--port", "-1"}, 2, "bad value for --port: -1"},
        {"xnsim", {"--bogus"}, 2, "unknown option --bogus"},
        {"xnsim", {"--port"}, 2, "--port needs a value"},
        {"xnsim", {"--port", "0", "stray"}, 2, "unexpected argument stray"},
        {"xnsim", {"--events", "of"}, 2, "bad value for --events: of"},
        {"xnsim", {"--timeout", "0"}, 2, "bad value for --timeout: 0"},
        {"xnsim", {"--locale", "2x"}, 2, "bad value for --locale: 2x"},
        {"xnsim", {"--address", "nowhere"}, 2, "bad value for --address: nowhere"},
        {"xnbench", {"--help"}, 0, ""},
        {"xnbench", {"--bogus"}, 2, "unknown option --bogus"},
        {"xnbench", {"--rounds"}, 2, "--rounds needs a value"},
        {"xnbench", {"--jobs", "10,x"}, 2, "bad value for --jobs: 10,x"},
        {"xnbench", {"--held", "1"}, 2, "bad value for --held: 1"},
        {"xnbench", {"--held", "200"}, 2,
         "--held needs two counts or none: each count's cost per job is compared with the "
         "smallest count's"},
        {"xnbench", {"--file-mib", "0"}, 2, "bad value for --file-mib: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args.back()));
        const ProgramResult result = run(c.program, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::string usage = "usage: " + std::string(c.program) + " ";
        if (c.problem.empty()) {
            EXPECT_EQ(result.out.rfind(usage, 0), 0u) << result.out;
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err.rfind(c.program + std::string(": ") + c.problem + "\n" + usage, 0),
                      0u)
                << result.err;
        }
    }
}

TEST(CommandLine, APortInUseIsSaidWithTheSystemsReason)
{
    SimulatorProcess first({"--events", "off"});
    ASSERT_TRUE(first.start());
    const ProgramResult second = run("xnsim", {"--port", first.portText(), "--events", "off"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, "");
    EXPECT_NE(second.err.find("xnsim: cannot listen on 127.0.0.1 port " + first.portText() + ": " +
                              std::strerror(EADDRINUSE) + "\n"),
              std::string::npos)
        << second.err;
}

// An objects file the simulator cannot read whole starts no server: it is named with the line
// and what is wrong there, and the exit code is 2.
TEST(CommandLine, AnObjectsFileItCannotReadIsNamedWithItsLine)
{
    TempWorkspace ws;
    const struct {
        const char* text; // null: no such file
        std::string problem;
    } cases[] = {
        {"printer p1\n", "line 1: expected an object line"},
        {"# sample\n\nobject id-oc-printer p1\n  a = 1\nprinter p2\n",
         "line 5: expected an object line"},
        {"object id-oc-nothing p1\n", "line 1: object needs a known class and a name"},
        {"object id-oc-printer\n", "line 1: object needs a known class and a name"},
        {"object id-oc-printer \"\"\n", "line 1: object needs a known class and a name"},
        {"# no object yet\n    a = 1\n", "line 2: attribute outside an object"},
        {"object id-oc-printer p1\n    a = 1\n    = 2\n", "line 3: operator without a name"},
        {"object id-oc-printer p1\n    lonely\n",
         "line 2: attribute name without an operator: lonely"},
        {"object id-oc-job 7 p1\n    document 1\n        n\n",
         "line 3: attribute name without an operator: n"},
        {nullptr, "cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        std::filesystem::remove(ws.path("objects.txt"));
        if (c.text)
            ws.write("objects.txt", c.text);
        const ProgramResult result =
            run("xnsim", {"--port", "0", "--events", "off", "--objects", ws.path("objects.txt")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "xnsim: " + ws.path("objects.txt") + ": " + c.problem + "\n");
    }
}

} // namespace
