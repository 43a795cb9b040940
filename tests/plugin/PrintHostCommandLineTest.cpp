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

// A library that cannot be loaded, by path or by a name found neither on the search path nor
// beside the program, or one without the entry point, is said in the loader's words, with exit
// 1; nothing is called.
TEST(PrintHostCommandLine, ALibraryThatCannotServeIsSaid)
{
    const struct {
        std::vector<std::string> args;
        std::string said; // the start of the line on standard error
    } rows[] = {
        {{"-l", "/nonexistent/libluzeph.so", "dummy"},
         "xnprinthost: /nonexistent/libluzeph.so: cannot open shared object file"},
        {{"-l", "libnosuch-xn.so", "dummy"},
         "xnprinthost: libnosuch-xn.so: cannot open shared object file"},
        {{"-l", "libc.so.6", "dummy"}, "xnprinthost: "},
        {{"-l", "libc.so.6", "-n", "enum", "127.0.0.1", "1", "1"}, "xnprinthost: "},
        {{"-l", "libc.so.6", "print", "127.0.0.1", "1", "p1", "0", "/dev/null"}, "xnprinthost: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args.back());
        const PrintHostResult failed = runPrintHost(row.args);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err.rfind(row.said, 0), 0u) << failed.err;
        EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << "one line: " << failed.err;
    }
    // The entry points it lacks are named.
    EXPECT_NE(runPrintHost({"-l", "libc.so.6", "dummy"}).err.find("DummyFunction"),
              std::string::npos);
}

} // namespace
