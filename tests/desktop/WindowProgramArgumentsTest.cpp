// The window programs started from a shell with arguments they cannot start with: no window,
// and standard error says why, with the usage line; --help prints the usage.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(WindowProgramArguments, ArgumentsTheyCannotStartWithAreExplained)
{
    const std::string jobsAbout = "lujobs: the jobs of PRINTER on the print server at HOST:PORT\n";
    const std::string jobsUsage = "usage: lujobs HOST PORT PRINTER\n";
    const std::string jobsNeeded =
        "lujobs: a server host, its port and a printer are needed\n" + jobsUsage;
    const std::string loginAbout =
        "dcelogin: logs you in to DCE in a window, then starts lukhelper\n";
    const std::string loginUsage = "usage: dcelogin\n";
    const struct {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"lujobs", {}, 1, "", jobsNeeded},
        {"lujobs", {"127.0.0.1"}, 1, "", jobsNeeded},
        {"lujobs", {"127.0.0.1", "6874"}, 1, "", jobsNeeded},
        {"lujobs", {"127.0.0.1,6874"}, 1, "", jobsNeeded},
        {"lujobs", {"--help"}, 0, jobsAbout + jobsUsage, ""},
        {"lujobs", {"-h"}, 0, jobsAbout + jobsUsage, ""},
        {"dcelogin", {"--help"}, 0, loginAbout + loginUsage, ""},
        {"dcelogin", {"-h"}, 0, loginAbout + loginUsage, ""},
        {"dcelogin", {"alice"}, 1, "", "dcelogin: takes no arguments (given: alice)\n" + loginUsage},
        {"dcelogin",
         {"--help", "x"},
         1,
         "",
         "dcelogin: takes no arguments (given: --help)\n" + loginUsage},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.path = std::string(XN_BINARY_DIR) + "/" + c.program;
        run.args = c.args;
        // A window would show offscreen and, unanswered, end the program: none may be tried.
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        run.environment["XN_UI_SCRIPT"] = std::nullopt;
        const ProgramResult ended = run.run();
        const std::string given =
            std::string(c.program) + " " + (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(ended.exitCode, c.exitCode) << given;
        EXPECT_EQ(ended.out, c.out) << given;
        EXPECT_EQ(ended.err, c.err) << given;
    }
}

} // namespace
