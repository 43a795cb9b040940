// The DCE login utility takes no arguments: one given is refused before any window opens, with
// the usage line; --help prints the usage.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(CDceLoginApp, ArgumentsAreRefusedBeforeAnyWindow)
{
    const std::string about = "dcelogin: logs you in to DCE in a window, then starts lukhelper\n";
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {{"--help"}, 0, about + "usage: dcelogin\n", ""},
        {{"-h"}, 0, about + "usage: dcelogin\n", ""},
        {{"alice"}, 1, "", "dcelogin: takes no arguments (given: alice)\nusage: dcelogin\n"},
        {{"--help", "x"}, 1, "", "dcelogin: takes no arguments (given: --help)\nusage: dcelogin\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.path = XN_BINARY_DIR "/dcelogin";
        run.args = c.args;
        run.environment["QT_QPA_PLATFORM"] = "offscreen";
        run.environment["XN_UI_SCRIPT"] = std::nullopt;
        const ProgramResult ended = run.run();
        EXPECT_EQ(ended.exitCode, c.exitCode) << c.args[0];
        EXPECT_EQ(ended.out, c.out) << c.args[0];
        EXPECT_EQ(ended.err, c.err) << c.args[0];
    }
}

} // namespace
