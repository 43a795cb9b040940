// The command line of xnprinthost, the outside print host: --help, the usage errors (nothing
// loaded, nothing sent), and the exit code that tells whether the entry point did its work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobSimulator.h"
#include "PrintHost.h"

namespace
{

const std::string UsageLines =
    "usage: xnprinthost [-l LIBRARY] [-n] enum HOST PORT COUNT\n"
    "       xnprinthost [-l LIBRARY] [-n] print HOST PORT PRINTER MODE FILE [TITLE [USER]]\n"
    "       xnprinthost [-l LIBRARY] dummy\n";

TEST(PrintHostCommandLine, HelpGoesToStandardOutputAndStartsNothing)
{
    for (const char* asked : {"--help", "-h"}) {
        SCOPED_TRACE(asked);
        const PrintHostResult help = runPrintHost({asked});
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.err, "");
        ASSERT_GE(help.out.size(), UsageLines.size());
        EXPECT_EQ(help.out.rfind("xnprinthost: ", 0), 0u) << help.out;
        EXPECT_EQ(help.out.substr(help.out.size() - UsageLines.size()), UsageLines);
    }
}

// A command line the host cannot run with: why and the usage on standard error, exit 2, and
// nothing reaches the server.
TEST(PrintHostCommandLine, UsageErrorsSendNothing)
{
    JobSimulator server;
    ASSERT_TRUE(server.start());
    const std::string port = server.portText();
    const std::string file = server.clientFile("kept.txt", "kept");
    const struct {
        std::vector<std::string> args;
        std::string why;
    } rows[] = {
        {{"enum", "127.0.0.1", port, "abc"}, "COUNT is not a whole number of 32 bits: abc"},
        {{"enum", "127.0.0.1", port, ""}, "COUNT is not a whole number of 32 bits: "},
        {{"enum", "127.0.0.1", port, "3x"}, "COUNT is not a whole number of 32 bits: 3x"},
        {{"enum", "127.0.0.1", port, "2147483648"},
         "COUNT is not a whole number of 32 bits: 2147483648"},
        {{"print", "127.0.0.1", port, "p1", "fax", file},
         "MODE is not a whole number of 32 bits: fax"},
        {{"enum", "127.0.0.1", port}, "wrong number of arguments for enum"},
        {{"print", "127.0.0.1", port, "p1", "0"}, "wrong number of arguments for print"},
        {{"dummy", "x"}, "wrong number of arguments for dummy"},
        {{"-n", "dummy"}, "-n passes no record to dummy"},
        {{"list", "127.0.0.1", port}, "no entry point list (enum, print or dummy)"},
        {{}, "no entry point named (enum, print or dummy)"},
        {{"-x", "dummy"}, "unknown option -x"},
        {{"--help", "dummy"}, "unknown option --help"},
        {{"-l"}, "-l needs a LIBRARY"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const PrintHostResult refused = runPrintHost(row.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "xnprinthost: " + row.why + "\n" + UsageLines);
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
