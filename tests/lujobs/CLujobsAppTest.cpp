// The job list program started from a shell with wrong or no arguments: no window, and standard
// error says why, with the usage line; --help prints the usage.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(CLujobsApp, ArgumentsItCannotStartWithAreExplained)
{
    const std::string usage = "usage: lujobs HOST PORT PRINTER\n";
    const std::string needed = "lujobs: a server host, its port and a printer are needed\n" + usage;
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{}, 1, "", needed},
        {{"127.0.0.1"}, 1, "", needed},
        {{"127.0.0.1", "6874"}, 1, "", needed},
        {{"127.0.0.1,6874"}, 1, "", needed},
        {{"--help"},
         0,
         "lujobs: the jobs of PRINTER on the print server at HOST:PORT\n" + usage,
         ""},
        {{"-h"}, 0, "lujobs: the jobs of PRINTER on the print server at HOST:PORT\n" + usage, ""},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.path = XN_BINARY_DIR "/lujobs";
        run.args = c.args;
        // A window would show offscreen and, unanswered, end the program: none may be tried.
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        run.environment["XN_UI_SCRIPT"] = std::nullopt;
        const ProgramResult ended = run.run();
        const std::string given = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ended.exitCode, c.exitCode) << given;
        EXPECT_EQ(ended.out, c.out) << given;
        EXPECT_EQ(ended.err, c.err) << given;
    }
}

} // namespace
