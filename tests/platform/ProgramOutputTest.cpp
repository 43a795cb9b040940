// Every program started the way cron jobs, service managers and scripts start them: with a
// standard stream closed (">&-", "2>&-", "<&-") or its output full (/dev/full). Judged by the
// exact line on the exact stream, the exit status, and what the simulator received.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "MonitorWorkspace.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"

namespace
{

const std::string Full = "/dev/full";
const std::string Closed;
const char* const NoSpace = "No space left on device";
const char* const BadDescriptor = "Bad file descriptor";
const std::string Lost = ": the output could not be written: ";

// A program's run with some standard streams not the test's: its exit code and exact standard
// error (standard output never reaches the test).
struct Row {
    const char* name;
    std::vector<std::string> args;
    std::map<int, std::string> streams;
    int exitCode;
    std::string err;
};

class ProgramOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ws.write("small.txt", "a small document\n");
        ws.addPort("LV1:", {{"Host", "127.0.0.1"}, {"Port", sim.portText()}, {"Printer", "p1"}});
    }

    // A program of the build against the simulator, its logs in the workspace, its standard
    // streams set up as streams says (the rest are pipes of the test).
    ProgramResult run(const std::string& name, std::vector<std::string> args,
                      std::map<int, std::string> streams = {})
    {
        ProgramRun program;
        program.path = std::string(XN_BINARY_DIR) + "/" + name;
        program.args = std::move(args);
        program.streams = std::move(streams);
        program.directory = ws.dir();
        // Every program here ends at once (the simulator too, its output lost): one that goes
        // on is told in seconds.
        program.timeLimit = std::chrono::seconds(30);
        program.environment = {{"XNHOST", "127.0.0.1"},       {"XN_SOCKET", sim.portText()},
                               {"XNPRINTER", std::nullopt},   {"XN_LANG", std::nullopt},
                               {"XNBASE", std::nullopt},      {"XDG_STATE_HOME", ws.path("state")},
                               {"XN_UI_SCRIPT", std::nullopt}};
        return program.run();
    }

    void expectRun(const Row& row)
    {
        const std::string what = row.name + (row.args.empty() ? "" : " " + row.args[0]);
        const ProgramResult result = run(row.name, row.args, row.streams);
        EXPECT_EQ(result.exitCode, row.exitCode) << what << ": " << result.err;
        EXPECT_EQ(result.err, row.err) << what;
        EXPECT_EQ(result.out, "") << what;
    }

    // Requests of one command code the simulator received.
    size_t requests(int code) const
    {
        size_t count = 0;
        for (const std::string& line : sim.log())
            count += line.rfind("request ", 0) == 0 &&
                     SimulatorProcess::logField(line, "command") == std::to_string(code);
        return count;
    }

    MonitorWorkspace ws;
    SimulatorProcess sim{
        {"--objects", std::string(XN_SOURCE_DIR) + "/standins/server/data/objects.txt"}};
};

// Help asked for where it cannot be written: every program says so, with the system's reason,
// and reports no success; with standard error lost too, the exit status still says it.
TEST_F(ProgramOutputTest, HelpThatCannotBeWrittenIsNoSuccess)
{
    const char* const programs[] = {"xncmd",   "xnspool",  "xnsim",     "xnbench",    "lujobs",
                                    "lunotif", "dcelogin", "lukhelper", "xnprinthost"};
    struct Streams {
        std::map<int, std::string> streams;
        int exitCode;
        const char* reason; // of the line on standard error; null: no line
    } rows[] = {
        {{{1, Full}}, 1, NoSpace},
        {{{1, Closed}}, 1, BadDescriptor},
        {{{1, Full}, {2, Full}}, 1, nullptr},
        {{{1, Closed}, {2, Closed}}, 1, nullptr},
        {{{0, Closed}, {2, Closed}}, 0, nullptr},
    };
    for (const char* name : programs) {
        for (const Streams& row : rows) {
            const ProgramResult help = run(name, {"--help"}, row.streams);
            const std::string what = std::string(name) + " streams " +
                                     std::to_string(row.streams.size()) + "/" +
                                     std::to_string(row.streams.begin()->first);
            EXPECT_EQ(help.exitCode, row.exitCode) << what << ": " << help.err;
            EXPECT_EQ(help.err, row.reason ? std::string(name) + Lost + row.reason + "\n" : "")
                << what;
            if (row.exitCode == 0) {
                EXPECT_NE(help.out.find("usage: "), std::string::npos) << what << ": " << help.out;
            }
        }
    }
}

// A console command whose output is lost after the server did its work says what the server
// did, job numbers included, so that a script does not do it again; the work is done once.
TEST_F(ProgramOutputTest, ConsoleOutputLostAfterTheWorkSaysWhatWasDone)
{
    const Row rows[] = {
        {"xnpr",
         {"-P", "p1", "small.txt"},
         {{1, Full}},
         1,
         "xnpr" + Lost + NoSpace +
             "; the server answered: Job 3 submitted to printer p1 (1 document).\n"},
        {"xnpr",
         {"-P", "p1", "small.txt"},
         {{1, Closed}},
         1,
         "xnpr" + Lost + BadDescriptor +
             "; the server answered: Job 4 submitted to printer p1 (1 document).\n"},
        {"xnmod",
         {"-x", "priority=5", "3"},
         {{1, Full}},
         1,
         "xnmod" + Lost + NoSpace + "; the server answered: Job 3 modified.\n"},
        {"xnrm",
         {"3", "4"},
         {{1, Closed}},
         1,
         "xnrm" + Lost + BadDescriptor + "; the server answered: Job 3 removed. Job 4 removed.\n"},
        // A listing changes nothing: it is not repeated.
        {"xnls", {"-P", "p1"}, {{1, Full}}, 1, "xnls" + Lost + NoSpace + "\n"},
        {"xnls", {"-P", "p1"}, {{1, Closed}}, 1, "xnls" + Lost + BadDescriptor + "\n"},
        // A server's refusal with standard error lost: nowhere to say it, but no success.
        {"xnls", {"-P", "nosuch"}, {{2, Closed}}, 1, ""},
        {"xnrm", {"99"}, {{1, Full}, {2, Full}}, 1, ""},
        // Standard input closed: said at once, nothing sent.
        {"xnpr",
         {"-P", "p1", "-"},
         {{0, Closed}},
         1,
         "xnpr: Standard input could not be sent to the server. (standard input is closed)\n"},
    };
    for (const Row& row : rows)
        expectRun(row);
    EXPECT_EQ(requests(10), 2u) << "one print request per xnpr that had a document";
    EXPECT_EQ(requests(15), 2u);

    // What the server holds afterwards: each submitted job once, both removed; and with
    // standard error closed, the listing still reaches standard output whole.
    const ProgramResult listing = run("xnls", {"-P", "p1"}, {{2, Closed}});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.out.find("quarterly report"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("small.txt"), std::string::npos) << listing.out;
    // Nothing meant for the terminal went into a connection: neither side saw an exchange
    // broken (a refusal said onto a connection that took the place of standard error breaks
    // it).
    EXPECT_EQ(ws.read("state/lumaset/error.log"), "");
    for (const std::string& line : sim.log())
        EXPECT_NE(line.rfind("failed ", 0), 0u) << line;
}

// Output of the other programs: the work they report, the lists they print and the line a
// simulator starts with.
TEST_F(ProgramOutputTest, OtherProgramsOutputThatCannotBeWritten)
{
    ws.write("print.txt", "for the plug-in\n");
    const Row rows[] = {
        {"xnspool", {"ports"}, {{1, Full}}, 1, "xnspool" + Lost + NoSpace + "\n"},
        {"xnspool", {"ports"}, {{1, Closed}}, 1, "xnspool" + Lost + BadDescriptor + "\n"},
        {"xnspool", {"show-port", "LV1:"}, {{1, Full}}, 1, "xnspool" + Lost + NoSpace + "\n"},
        {"xnspool",
         {"print", "--port", "LV1:", "-"},
         {{0, Closed}},
         1,
         "xnspool: - cannot be read: standard input is closed; nothing was printed\n"},
        // More than a buffer's worth: the reason of a write in the middle is kept.
        {"xnprinthost",
         {"enum", "127.0.0.1", sim.portText(), "300"},
         {{1, Full}},
         1,
         "xnprinthost" + Lost + NoSpace + "\n"},
        {"xnprinthost",
         {"print", "127.0.0.1", sim.portText(), "p2", "0", ws.path("print.txt")},
         {{1, Full}},
         1,
         "xnprinthost" + Lost + NoSpace + "; the server took the job of " + ws.path("print.txt") +
             "\n"},
        {"xnsim",
         {"--port", "0", "--events", "off", "--objects",
          std::string(XN_SOURCE_DIR) + "/standins/server/data/objects.txt"},
         {{1, Closed}},
         1,
         "xnsim" + Lost + BadDescriptor + "\n"},
        // A refusal with standard error lost keeps its exit status.
        {"lujobs", {"host"}, {{2, Closed}}, 2, ""},
    };
    for (const Row& row : rows)
        expectRun(row);
    EXPECT_EQ(ws.spoolFiles(), std::vector<std::string>{}) << "xnspool spooled nothing";
    EXPECT_EQ(requests(10), 1u) << "the plug-in's job alone reached the server";
    EXPECT_FALSE(ws.exists("print.txt")) << "the plug-in's job went to the server";
}

// A command the server has run inherits a closed stream as the program holds it: taken, so
// that no file the command opens (nor the program's connection) becomes the stream.
TEST_F(ProgramOutputTest, CommandsRunForTheServerFindTheStreamTaken)
{
    for (const int fd : {0, 1, 2}) {
        // The shell's own stream, looked at before the shell sends the answer to the file.
        const std::string seen = "fd" + std::to_string(fd);
        sim.setScript("rule any\n  cmd echo $(readlink /proc/$$/fd/" + std::to_string(fd) +
                      ") >" + ws.path(seen) + ";\n");
        expectRun({"xnls", {"-P", "p1"}, {{fd, Closed}}, 0, ""});
        EXPECT_EQ(ws.read(seen), "/dev/null\n") << seen;
    }
}

// A server that asks for standard input the program was started without learns nothing of
// it: the program says the input is closed and ends the exchange.
TEST_F(ProgramOutputTest, StandardInputAskedForButClosed)
{
    sim.setScript("rule any\n  file 4 -\n  out done\\n\n");
    expectRun(
        {"xnls",
         {"-P", "p1"},
         {{0, Closed}},
         1,
         "xnls: Standard input could not be sent to the server. Standard input is closed.\n"});
    for (const std::string& line : sim.log())
        EXPECT_NE(line.rfind("upload ", 0), 0u) << line;
}

// A command the server has run starts with the default dispositions whatever the program set up
// for itself: a file-size limit and a reader that has gone end it as they end any command.
TEST_F(ProgramOutputTest, CommandsRunForTheServerStartWithDefaultDispositions)
{
    sim.setScript("rule any\n  cmd grep ^SigIgn: /proc/self/status >" + ws.path("ignored") + ";\n");
    const std::pair<const char*, std::vector<std::string>> commands[] = {{"xnrm", {"3"}},
                                                                         {"xnls", {"-P", "p1"}}};
    for (const auto& [name, args] : commands) {
        ws.write("ignored", "");
        expectRun({name, args, {{1, "/dev/null"}}, 0, ""});
        const std::string line = ws.read("ignored");
        ASSERT_EQ(line.rfind("SigIgn:\t", 0), 0u) << name << ": " << line;
        const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
        EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << name << ": SIGXFSZ ignored";
        EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << name << ": SIGPIPE ignored";
    }
}

// A listing longer than the output's buffer is lost in a write of the middle: its reason is
// the one said.
// An output whose reader has gone ("xnrm 3 | true") is one more output that cannot be written:
// the command says what the server did; a listing cut short by its reader ends quietly, as
// listings do.
TEST_F(ProgramOutputTest, AReaderThatHasGoneIsOneMoreOutputThatCannotBeWritten)
{
    const std::string gone = ProgramRun::BrokenPipe;
    const Row rows[] = {
        {"xnpr",
         {"-P", "p1", "small.txt"},
         {{1, gone}},
         1,
         "xnpr" + Lost + "Broken pipe" +
             "; the server answered: Job 3 submitted to printer p1 (1 document).\n"},
        {"xnmod",
         {"-x", "priority=40", "3"},
         {{1, gone}},
         1,
         "xnmod" + Lost + "Broken pipe; the server answered: Job 3 modified.\n"},
        {"xnrm",
         {"3"},
         {{1, gone}},
         1,
         "xnrm" + Lost + "Broken pipe; the server answered: Job 3 removed.\n"},
        {"xnprinthost",
         {"print", "127.0.0.1", sim.portText(), "p2", "0", ws.path("small.txt")},
         {{1, gone}},
         1,
         "xnprinthost" + Lost + "Broken pipe; the server took the job of " + ws.path("small.txt") +
             "\n"},
        // Ended by the signal, with nothing said.
        {"xnls", {"-P", "p1"}, {{1, gone}}, -1, ""},
    };
    for (const Row& row : rows)
        expectRun(row);
    EXPECT_EQ(requests(10), 2u) << "xnpr's job and the plug-in's";
    EXPECT_EQ(requests(15), 1u);
    const ProgramResult listing = run("xnls", {"-P", "p1"});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_NE(listing.out.find("quarterly report"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("small.txt"), std::string::npos) << listing.out;
}

// The answer repeated on standard error is its beginning, however long it is: the first 1000
// bytes on one line, "..." when more was left out.
TEST_F(ProgramOutputTest, TheAnswerRepeatedIsBounded)
{
    std::string manyJobs, manyShown;
    for (int i = 0; i < 200; ++i)
        manyJobs += "Job 7 removed.\\n";
    for (int i = 0; i < 66; ++i)
        manyShown += "Job 7 removed. ";
    const struct {
        const char* what;
        std::string answer; // as the simulator's script writes it
        std::string shown;
    } rows[] = {
        {"exactly the bound", std::string(1000, 'x') + "\\n\\n", std::string(1000, 'x')},
        {"one byte more", std::string(1000, 'x') + "y\\n", std::string(1000, 'x') + " ..."},
        {"a removal of many jobs", manyJobs, manyShown + "Job 7 remo ..."},
    };
    for (const auto& row : rows) {
        sim.setScript("rule any\n  out " + row.answer + "\n");
        const ProgramResult result = run("xnrm", {"7"}, {{1, Full}});
        EXPECT_EQ(result.exitCode, 1) << row.what;
        EXPECT_EQ(result.err,
                  "xnrm" + Lost + NoSpace + "; the server answered: " + row.shown + "\n")
            << row.what;
    }
}

TEST_F(ProgramOutputTest, ReasonOfAWriteInTheMiddle)
{
    sim.setScript("rule any\n  out " + std::string(20000, 'x') + "\\n\n");
    const ProgramResult listing = run("xnls", {"-P", "p1"}, {{1, Full}});
    EXPECT_EQ(listing.exitCode, 1);
    EXPECT_EQ(listing.err, "xnls: the output could not be written: No space left on device\n");
}

// How a forked child that ran body and ended with its result ended: its exit status and its
// standard error. Its standard output goes to output.
struct ChildEnd {
    int status = -1;
    std::string err;
};

ChildEnd endOfChild(const char* output, const std::function<int()>& body)
{
    ChildEnd end;
    int err[2];
    if (pipe(err) != 0)
        return end;
    const pid_t child = forkChild();
    if (child == 0) {
        const int out = open(output, O_WRONLY);
        if (out < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0)
            endChild(99);
        endChild(body());
    }
    close(err[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        end.err.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    int status = -1;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        end.status = WEXITSTATUS(status);
    return end;
}

// The reason said is that of the first write that failed, wherever it failed: in the middle
// of a long text, where nothing is left to fail again at the end, or at the end's flush; the
// line is said once, however often the program asks, with what was done after it.
TEST(ProgramEndTest, ReasonOfTheFirstFailedWrite)
{
    const std::string longText(10000, 'x');
    const std::string lost =
        std::string(ProgramName()) + ": the output could not be written: No space left on device";
    struct Row {
        const char* what;
        std::function<int()> body;
        int status;
        std::string err;
    } rows[] = {
        {"written whole", [&] { return writeOutput(longText.data(), longText.size()), 0; }, 1,
         lost + "\n"},
        {"printed whole", [&] { return printOutput("%s", longText.c_str()), 3; }, 3, lost + "\n"},
        {"flushed at the end", [] { return printOutput("short\n"), 0; }, 1, lost + "\n"},
        {"ended twice",
         [] {
             writeOutput("short\n", 6);
             return endProgram(0, "job 7 was printed") + 10;
         },
         11, lost + "; job 7 was printed\n"},
    };
    for (const Row& row : rows) {
        const ChildEnd end = endOfChild("/dev/full", [&] { return endProgram(row.body()); });
        EXPECT_EQ(end.status, row.status) << row.what;
        EXPECT_EQ(end.err, row.err) << row.what;
    }
    const ChildEnd written = endOfChild("/dev/null", [] {
        printOutput("%s", std::string(10000, 'y').c_str());
        return endProgram(0, "job 7 was printed");
    });
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.err, "");
}

// A program whose output was written ends as it meant to, unless its standard error lost a
// line: then nothing could say so, and only the exit status tells.
TEST(ProgramEndTest, StandardErrorThatLostALineIsNoSuccess)
{
    struct Row {
        const char* warning;
        int exitCode;
        int status;
    } rows[] = {{"", 0, 0}, {"", 3, 3}, {"warning\n", 0, 1}, {"warning\n", 2, 2}};
    for (const Row& row : rows) {
        const ChildEnd end = endOfChild("/dev/null", [&] {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, 2) < 0)
                return 99;
            writeOutput("written\n", 8);
            std::fputs(row.warning, stderr);
            return endProgram(row.exitCode);
        });
        EXPECT_EQ(end.status, row.status) << row.warning << row.exitCode;
    }
}

} // namespace
