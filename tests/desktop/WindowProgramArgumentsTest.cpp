// The desktop programs (and the helper the DCE login starts) started from a shell: --help prints
// what they do and their usage on standard output, exit 0, and starts nothing; arguments they
// cannot start with get why and the usage on standard error, exit 2, and no window.
#include "ProgramRun.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(WindowProgramArguments, HelpAndArgumentsTheyCannotStartWith)
{
    const std::string jobsAbout = "lujobs: the jobs of PRINTER on the print server at HOST:PORT\n";
    const std::string jobsUsage = "usage: lujobs HOST PORT PRINTER\n";
    // Fewer than three arguments, or a single argument that does not hold all three, give this
    // message and the usage.
    const std::string jobsNeeded =
        "lujobs: a server host, its port and a printer are needed\n" + jobsUsage;
    const std::string loginAbout =
        "dcelogin: logs you in to DCE in a window, then starts lukhelper\n";
    const std::string loginUsage = "usage: dcelogin\n";
    const std::string receiverAbout = "lunotif: receives the print server's notification mails "
                                      "on TCP port 25 and shows them in a window\n";
    const std::string receiverUsage = "usage: lunotif\n";
    const std::string helperHelp =
        "lukhelper: stand-in for the DCE helper program: records that it ran, with its arguments "
        "and show command, in the file named by XN_LUKHELPER_LOG\n"
        "usage: lukhelper [ARGUMENT ...]\n";
    const struct {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"lujobs", {}, 2, "", jobsNeeded},
        {"lujobs", {"127.0.0.1"}, 2, "", jobsNeeded},
        {"lujobs", {"127.0.0.1", "6874"}, 2, "", jobsNeeded},
        {"lujobs", {"127.0.0.1,6874"}, 2, "", jobsNeeded},
        {"lujobs",
         {"127.0.0.1", "abc", "p1"},
         2,
         "",
         "lujobs: the port \"abc\" is not a number from 1 to 65535\n" + jobsUsage},
        {"lujobs",
         {"127.0.0.1,0,p1"},
         2,
         "",
         "lujobs: the port \"0\" is not a number from 1 to 65535\n" + jobsUsage},
        {"lujobs",
         {"127.0.0.1", "65536", "p1"},
         2,
         "",
         "lujobs: the port \"65536\" is not a number from 1 to 65535\n" + jobsUsage},
        {"lujobs",
         {"127.0.0.1", "-1", "p1"},
         2,
         "",
         "lujobs: the port \"-1\" is not a number from 1 to 65535\n" + jobsUsage},
        {"lujobs",
         {"-x", "127.0.0.1", "6874", "p1"},
         2,
         "",
         "lujobs: unknown option -x\n" + jobsUsage},
        {"lujobs",
         {"127.0.0.1", "6874", "--all"},
         2,
         "",
         "lujobs: unknown option --all\n" + jobsUsage},
        {"lujobs", {"-x"}, 2, "", "lujobs: unknown option -x\n" + jobsUsage},
        {"lujobs",
         {"127.0.0.1", "6874", "p1", "p2"},
         2,
         "",
         "lujobs: one printer at a time: \"p2\" is an argument too many\n" + jobsUsage},
        {"lujobs", {"--help"}, 0, jobsAbout + jobsUsage, ""},
        {"lujobs", {"-h"}, 0, jobsAbout + jobsUsage, ""},
        {"dcelogin", {"--help"}, 0, loginAbout + loginUsage, ""},
        {"dcelogin", {"-h"}, 0, loginAbout + loginUsage, ""},
        {"dcelogin",
         {"alice"},
         2,
         "",
         "dcelogin: takes no arguments (given: alice)\n" + loginUsage},
        {"dcelogin",
         {"--help", "x"},
         2,
         "",
         "dcelogin: takes no arguments (given: --help)\n" + loginUsage},
        {"lunotif", {"--help"}, 0, receiverAbout + receiverUsage, ""},
        {"lunotif", {"-h"}, 0, receiverAbout + receiverUsage, ""},
        {"lunotif",
         {"--port", "25"},
         2,
         "",
         "lunotif: takes no arguments (given: --port)\n" + receiverUsage},
        {"lukhelper", {"--help"}, 0, helperHelp, ""},
        {"lukhelper", {"-h"}, 0, helperHelp, ""},
    };
    // One workspace serves every case, and each case expects the helper's file to stay empty.
    TempWorkspace ws;
    for (const auto& c : cases) {
        ProgramRun run;
        run.path = std::string(XN_BINARY_DIR) + "/" + c.program;
        run.args = c.args;
        // A window would show offscreen and, unanswered, end the program: none may be tried.
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        // std::nullopt removes any script inherited from the test's environment, so no answer can
        // stand in for a person.
        run.environment["XN_UI_SCRIPT"] = std::nullopt;
        // What the helper would record were it to run.
        run.environment["XN_LUKHELPER_LOG"] = ws.path("helper");
        const ProgramResult ended = run.run();
        // Failure messages name the program and its first argument, or "(none)" when there are no
        // arguments.
        const std::string given =
            std::string(c.program) + " " + (c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(ended.exitCode, c.exitCode) << given;
        EXPECT_EQ(ended.out, c.out) << given;
        EXPECT_EQ(ended.err, c.err) << given;
        // Covers dcelogin too: when given --help or refused arguments, it must not start
        // lukhelper.
        EXPECT_EQ(ws.read("helper"), "") << given << ": nothing ran";
    }
}

} // namespace
