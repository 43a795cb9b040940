// The simulator's answers to the command-line program, driven by the real program under its
// command names: a print pulls the named files, the other commands list, change or report.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "TempWorkspace.h"

namespace
{

// The command-line program under name, run in work against the simulator sim.
ProgramResult runAgainst(const SimulatorProcess& sim, const TempWorkspace& work,
                         const std::string& name, std::vector<std::string> args,
                         const std::string& input = "",
                         const std::optional<std::string>& defaultPrinter = std::nullopt)
{
    // Each command name is its own program in the build folder, so the name picks the binary that
    // runs; the rest of the call only shapes its surroundings.
    ProgramRun program;
    program.path = std::string(XN_BINARY_DIR) + "/" + name;
    program.args = std::move(args);
    // XNHOST and XN_SOCKET point the program at this test's simulator, and the registry lives in
    // the workspace, so runs never share one. XNPRINTER carries defaultPrinter, which only the
    // clean-without-operand case below sets; XNPATH is always given std::nullopt.
    program.environment = {{"XNHOST", "127.0.0.1"},
                           {"XN_SOCKET", sim.portText()},
                           {"XN_REGISTRY", work.path("registry")},
                           {"XNPRINTER", defaultPrinter},
                           {"XNPATH", std::nullopt}};
    // Running inside the workspace lets relative names such as "a.txt" find the files SetUp
    // writes, and lets a listing show a name exactly as it was given.
    program.directory = work.dir();
    // Standard input for the program; a "-" operand to xnpr prints what arrives here.
    program.input = input;
    return program.run();
}

// Every test gets a fresh workspace and a fresh simulator, so job numbers and queues always start
// from the same data. work is declared before sim, so it is built first and torn down last.
class CommandHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no command is sent to a
        // simulator that did not start.
        ASSERT_TRUE(sim.start());
        // The two documents the print tests send; their exact text is what the upload check
        // compares against.
        work.write("a.txt", "first document\n");
        work.write("b.txt", "second\n");
    }

    // Every call in the fixture goes to this test's simulator and workspace, with no default
    // printer set.
    ProgramResult run(const std::string& name, std::vector<std::string> args,
                      const std::string& input = "")
    {
        return runAgainst(sim, work, name, std::move(args), input);
    }

    TempWorkspace work;
    // The expectations below take it that this data holds jobs 1 and 2 and printers p1 and p2, so
    // the first job a test makes is numbered 3.
    SimulatorProcess sim{
        {"--objects", std::string(XN_SOURCE_DIR) + "/standins/server/data/objects.txt"}};
};

TEST_F(CommandHandlerTest, PrintPullsEveryNamedFile)
{
    // One name is relative and one is absolute; both become documents of one job, hence "2
    // documents".
    ProgramResult printed = run("xnpr", {"-P", "p2", "a.txt", work.path("b.txt")});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out, "Job 3 submitted to printer p2 (2 documents).\n");
    // Each "upload " line in the simulator log names a record after "file=" (five characters,
    // hence the + 5); its content is read back in log order, which must match the order on the
    // command line.
    std::vector<std::string> uploads;
    for (const std::string& line : sim.log())
        if (line.rfind("upload ", 0) == 0)
            uploads.push_back(sim.readRecord(line.substr(line.find("file=") + 5)));
    EXPECT_EQ(uploads, (std::vector<std::string>{"first document\n", "second\n"}));

    // Job numbers keep counting within the test, so this print becomes job 4.
    ProgramResult piped = run("xnpr", {"-P", "p2", "-"}, "from a pipe\n");
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, "Job 4 submitted to printer p2 (1 document).\n");

    ProgramResult listed = run("xnls", {"p2"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The listing shows a job's documents joined by ", " and spelled as they were given, relative
    // and absolute alike.
    EXPECT_NE(listed.out.find("a.txt, " + work.path("b.txt")), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("(standard input)"), std::string::npos) << listed.out;
    // alice@ws1 belongs only to jobs on p1, so finding it here would mean the listing ignored the
    // printer operand.
    EXPECT_EQ(listed.out.find("alice@ws1"), std::string::npos) << "p1's jobs listed for p2";
}

TEST_F(CommandHandlerTest, CommandsChangeJobsAndPrinters)
{
    // The steps run in order and each relies on what the earlier ones left. Example: p9 must exist
    // before xnset and xndelete act on it; xnclean p1 removes job 1, xnrm removes job 2, and only
    // then do xnclean -P p2 and xnls find nothing left.
    struct Step {
        std::string name;
        std::vector<std::string> args;
        std::string out;
    } steps[] = {
        {"xnpause", {"2"}, "Job 2 paused.\n"},
        {"xnresume", {"2"}, "Job 2 resumed.\n"},
        {"xnpause", {"p1"}, "p1 paused.\n"},
        {"xnresume", {"p1"}, "p1 resumed.\n"},
        {"xnpromote", {"2"}, "Job 2 promoted to the head of its queue.\n"},
        {"xnresubmit", {"-P", "p2", "2"}, "Job 2 resubmitted to printer p2.\n"},
        {"xndisable", {"p2"}, "p2 disabled.\n"},
        {"xnenable", {"p2"}, "p2 enabled.\n"},
        {"xncreate", {"p9"}, "Printer p9 created.\n"},
        {"xnset", {"-x", "state=busy", "p9"}, "p9 changed.\n"},
        {"xndelete", {"p9"}, "p9 deleted.\n"},
        {"xnclean", {"p1"}, "Job 1 removed.\nPrinter p1: 1 job removed.\n"},
        {"xnrm", {"2"}, "Job 2 removed.\n"},
        {"xnclean", {"-P", "p2"}, "Printer p2: 0 jobs removed.\n"},
        {"xnls", {}, "No jobs.\n"},
        {"xnspace", {}, "Spool space: 1024 MB free (request accepted).\n"},
    };
    for (const Step& step : steps) {
        ProgramResult result = run(step.name, step.args);
        // Standard error appears only in the failure message, so a passing step is judged by its
        // exit code and standard output alone.
        EXPECT_EQ(result.exitCode, 0) << step.name << ": " << result.err;
        EXPECT_EQ(result.out, step.out) << step.name;
    }
}

TEST_F(CommandHandlerTest, FailuresAreServerErrorText)
{
    // Every failure must exit with 1 and print nothing on standard output. An empty err in a row
    // means only the start of the message is checked, because that case's wording is not fixed
    // here.
    struct Step {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    } steps[] = {
        {"xnpr", {"-P", "nosuch", "a.txt"}, "xnpr: there is no printer \"nosuch\"\n"},
        {"xnpr", {"-P", "p1"}, "xnpr: no files to print\n"},
        {"xnpr", {"-P", "p1", "a.txt", ""}, "xnpr: an empty file name cannot be printed\n"},
        {"xnrm", {"99"}, "xnrm: there is no job \"99\"\n"},
        {"xnrm", {""}, "xnrm: there is no job \"\"\n"},
        {"xnmod", {"1"}, "xnmod: nothing to change: give -x attribute=value\n"},
        {"xnmod", {"-x", "a = 'open", "1"}, ""},
        {"xnresubmit", {"1"}, "xnresubmit: name an existing target printer with -P\n"},
        // An unknown printer is an error whether it is named by -P or as an operand.
        {"xnls", {"-P", "nosuch"}, "xnls: there is no printer \"nosuch\"\n"},
        {"xnls", {"nosuch"}, "xnls: there is no job or printer \"nosuch\"\n"},
        // A pattern names no job or printer: each command acts on what is named exactly.
        {"xnls", {"p*"}, "xnls: there is no job or printer \"p*\"\n"},
        {"xnrm", {}, "xnrm: name the jobs to act on\n"},
        {"xnpromote", {"*"}, "xnpromote: there is no job \"*\"\n"},
        {"xnpause", {}, "xnpause: name the jobs or printers to act on\n"},
        {"xnpause", {"nosuch"}, "xnpause: there is no job or printer \"nosuch\"\n"},
        {"xnresume", {"p*"}, "xnresume: there is no job or printer \"p*\"\n"},
        {"xnenable", {}, "xnenable: name the printers to act on\n"},
        {"xndisable", {"nosuch"}, "xndisable: there is no printer \"nosuch\"\n"},
        {"xnset", {"-x", "state=busy"}, "xnset: name the objects to act on\n"},
        {"xnset", {"-x", "state=busy", "nosuch"},
         "xnset: there is no printer or other server object \"nosuch\"\n"},
        {"xnset", {"-x", "state=busy", ""},
         "xnset: there is no printer or other server object \"\"\n"},
        {"xncreate", {}, "xncreate: name the printers to act on\n"},
        {"xncreate", {"p1"}, "xncreate: p1 exists already\n"},
        {"xndelete", {}, "xndelete: name the objects to act on\n"},
        {"xndelete", {"nosuch"},
         "xndelete: there is no printer or other server object \"nosuch\"\n"},
        {"xnclean", {}, "xnclean: name the printer to clean\n"},
        {"xnclean", {"nosuch"}, "xnclean: there is no printer \"nosuch\"\n"},
        {"xnclean", {"1"}, "xnclean: there is no printer \"1\"\n"},
        {"xnresubmit", {"-P", "1", "2"}, "xnresubmit: name an existing target printer with -P\n"},
    };
    for (const Step& step : steps) {
        ProgramResult result = run(step.name, step.args);
        EXPECT_EQ(result.exitCode, 1) << step.name;
        EXPECT_EQ(result.out, "") << step.name;
        // For rows with an empty err, the message must begin with "<name>: attribute text".
        if (!step.err.empty())
            EXPECT_EQ(result.err, step.err) << step.name;
        else
            EXPECT_EQ(result.err.rfind(step.name + ": attribute text", 0), 0u) << result.err;
    }

    // A file the client cannot read ends the request: no job is made.
    ProgramResult missing = run("xnpr", {"-P", "p1", "missing.txt"});
    // A file that cannot be read fails the whole print, and the message names that file.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos) << missing.err;
    // Job 3 would be the first new job, so its absence shows the failed print made no job.
    EXPECT_EQ(run("xnls", {"3"}).err, "xnls: there is no job or printer \"3\"\n");
}

// Options, attributes and values that a command does not take are refused whole with the
// server's message, as a server refuses what it does not know: no job is made or changed.
TEST_F(CommandHandlerTest, WhatTheServerDoesNotTakeIsRefusedAndChangesNothing)
{
    // The listing taken before any refusal; it is compared again after all of them to show nothing
    // changed.
    const std::string jobs = run("xnls", {}).out;
    // The pieces of the invalid-value message that many rows share; a row builds its text as
    // invalid + value + number (or pendingOrHeld). An empty value leaves nothing between the
    // quotes.
    const std::string invalid = "xnmod: 5010-018 Invalid value \"";
    const std::string number = "\" for attribute priority: it takes one whole number from 1 to 100.\n";
    const std::string pendingOrHeld = "\" for attribute state: it takes pending or held.\n";
    // Each row is one command line that the server must refuse whole, and the exact text it must
    // give.
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    } refusals[] = {
        {"xnpr", {"--bogus", "a.txt"}, "xnpr: 5010-015 Unknown option --bogus.\n"},
        {"xnpr", {"-Q", "a.txt"}, "xnpr: 5010-015 Unknown option -Q.\n"},
        {"xnpr", {"a.txt", "-P"}, "xnpr: 5010-016 Option -P needs a value.\n"},
        {"xnpr", {"-P", "p1", "-x", "", "a.txt"}, "xnpr: 5010-016 Option -x needs a value.\n"},
        {"xnpr", {"-P", "p1", "-x", "priority=abc", "a.txt"},
         "xnpr: 5010-018 Invalid value \"abc\" for attribute priority: it takes one whole number "
         "from 1 to 100.\n"},
        {"xnls", {"-x", "job-name=a"}, "xnls: 5010-015 Unknown option -x.\n"},
        {"xnls", {"-"}, "xnls: 5010-015 Unknown option -.\n"},
        {"xnls", {"--"}, "xnls: 5010-015 Unknown option --.\n"},
        // "--" takes the next argument as its value.
        {"xnls", {"--", "-P", "p1"}, "xnls: 5010-015 Unknown option --.\n"},
        {"xnrm", {"-P", "p1", "1"}, "xnrm: 5010-015 Unknown option -P.\n"},
        {"xnclean", {"-P"}, "xnclean: 5010-016 Option -P needs a value.\n"},
        {"xnmod", {"1", "-x", "bogus=3"}, "xnmod: 5010-017 Unknown attribute bogus.\n"},
        {"xnmod", {"-x", "1..2=3", "1"}, "xnmod: 5010-017 Unknown attribute 1..2.\n"},
        {"xnmod", {"-x", "job-name=ok", "-x", "x.1=3", "1"},
         "xnmod: 5010-017 Unknown attribute x.1.\n"},
        {"xnmod", {"1", "-x", "priority=abc"}, invalid + "abc" + number},
        {"xnmod", {"-x", "priority=0", "1"}, invalid + "0" + number},
        {"xnmod", {"-x", "priority=101", "1"}, invalid + "101" + number},
        {"xnmod", {"-x", "priority=-5", "1"}, invalid + "-5" + number},
        {"xnmod", {"-x", "priority=5 6", "1"}, invalid + "5 6" + number},
        {"xnmod", {"-x", "priority=", "1"}, invalid + number},
        {"xnmod", {"-x", "1.0.10175.1.3.1.35=x", "1"},
         "xnmod: 5010-018 Invalid value \"x\" for attribute 1.0.10175.1.3.1.35: it takes one "
         "whole number from 1 to 100.\n"},
        {"xnmod", {"-x", "1.0.10175.1.3.1.32=yes", "1"},
         "xnmod: 5010-018 Invalid value \"yes\" for attribute 1.0.10175.1.3.1.32: it takes the "
         "identifier of true or of false.\n"},
        {"xnset", {"-x", "enabled=maybe", "p1"},
         "xnset: 5010-018 Invalid value \"maybe\" for attribute enabled: it takes true or "
         "false.\n"},
        // A job's state is one the simulator can put it in, and it always has one; the
        // attributes it reads hold one value, so "+=" and "-=" are not taken for them.
        {"xnmod", {"-x", "state=whatever", "1"}, invalid + "whatever" + pendingOrHeld},
        {"xnmod", {"-x", "state=cancelled", "2"}, invalid + "cancelled" + pendingOrHeld},
        {"xnmod", {"-x", "state==", "1"}, invalid + "==" + pendingOrHeld},
        {"xnmod", {"-x", "state=held pending", "1"}, invalid + "held pending" + pendingOrHeld},
        {"xnpr", {"-P", "p1", "-x", "state=printing", "a.txt"},
         "xnpr: 5010-018 Invalid value \"printing\" for attribute state: it takes pending or "
         "held.\n"},
        {"xnmod", {"-x", "priority+=5", "1"}, invalid + "+=5" + number},
        {"xnmod", {"-x", "priority-=5", "1"}, invalid + "-=5" + number},
    };
    // Every refusal must exit with 1, print nothing on standard output, and give exactly the
    // expected message.
    for (const auto& refused : refusals) {
        const ProgramResult result = run(refused.name, refused.args);
        EXPECT_EQ(result.exitCode, 1) << refused.name << " " << refused.err;
        EXPECT_EQ(result.out, "") << refused.name;
        EXPECT_EQ(result.err, refused.err) << refused.name;
    }
    // An unchanged listing proves no refused request made or changed a job.
    EXPECT_EQ(run("xnls", {}).out, jobs);
    // A log line starting with "ask " would mean the simulator requested a document, which must
    // never happen for a refused print.
    for (const std::string& line : sim.log())
        EXPECT_NE(line.rfind("ask ", 0), 0u) << "a refused print asked for a file: " << line;

    // What the server takes, at the edges of what it takes.
    const struct {
        // Values right at the limits (priorities 1 and 100) and forms that are accepted, such as
        // "priority==", are run in order and may build on one another.
        std::string name;
        std::vector<std::string> args;
        std::string out;
    } taken[] = {
        {"xnmod", {"-x", "priority=1", "-x", "job-name=edge", "1"}, "Job 1 modified.\n"},
        {"xnmod", {"-x", "priority=100", "2"}, "Job 2 modified.\n"},
        {"xnmod", {"-x", "priority==", "2"}, "Job 2 modified.\n"},
        {"xnset", {"-x", "enabled=false", "p2"}, "p2 changed.\n"},
        {"xnpr", {"-P", "p1", "-x", "priority=7", "-"}, "Job 3 submitted to printer p1 (1 document).\n"},
        // "state" of a job is the job's state; of a printer, the printer's.
        {"xnmod", {"-x", "state=held", "1"}, "Job 1 modified.\n"},
        {"xnmod", {"-x", "1.0.10175.1.3.1.200=pending", "2"}, "Job 2 modified.\n"},
        {"xnpr", {"-P", "p1", "-x", "state=held", "-"},
         "Job 4 submitted to printer p1 (1 document).\n"},
        {"xnset", {"-x", "state=busy", "p1"}, "p1 changed.\n"},
    };
    for (const auto& take : taken) {
        // Each row is given "piped\n" as input, but only the rows whose operand is "-" read it.
        const ProgramResult result = run(take.name, take.args, "piped\n");
        EXPECT_EQ(result.exitCode, 0) << take.name << ": " << result.err;
        EXPECT_EQ(result.out, take.out) << take.name;
    }
    // Each row in the listing begins with job, printer, state and priority columns, with "-" for
    // no priority. Job 2 was set to priority 100 and then "priority==", and it lists "-"; jobs 3
    // and 4 are the two piped prints.
    const std::string listed = run("xnls", {"1", "2", "3", "4"}).out;
    EXPECT_NE(listed.find("\n1    p1       held     1 "), std::string::npos) << listed;
    EXPECT_NE(listed.find("\n2    p1       pending  - "), std::string::npos) << listed;
    EXPECT_NE(listed.find("\n3    p1       pending  7 "), std::string::npos) << listed;
    EXPECT_NE(listed.find("\n4    p1       held     - "), std::string::npos) << listed;

    // -h asks for the help as --help does, whatever else is given.
    for (const std::vector<std::string>& asked :
         {std::vector<std::string>{"-h"}, std::vector<std::string>{"--bogus", "--help"}}) {
        // The help wins over everything else given: even after an unknown option, xnrm exits with
        // 0 and prints the simulator's help on standard output.
        const ProgramResult help = run("xnrm", asked);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out.rfind("The print server simulator understands", 0), 0u) << help.out;
    }
}

// The numbers of the jobs a listing shows, in its order.
std::string jobOrder(const std::string& listing)
{
    // Whatever comes before the first newline is skipped. Each later line contributes the text up
    // to its first space, and a newline at the very end stops the loop. Example: "head\n1 p1\n2
    // p1\n" gives "1 2", and text with no newline gives "".
    std::string order;
    for (std::size_t end = listing.find('\n'); end != std::string::npos && end + 1 < listing.size();
         end = listing.find('\n', end + 1)) {
        const std::size_t row = end + 1;
        order += (order.empty() ? "" : " ") + listing.substr(row, listing.find(' ', row) - row);
    }
    return order;
}

// What the simulator answers is what it did: a promoted job is listed first on its printer, a
// clean names every job it removed, and a request it only accepts needs what it acts on named.
TEST_F(CommandHandlerTest, TheAnswerIsWhatWasDone)
{
    // The data's jobs 1 and 2 plus jobs 3 and 4 sit on p1, and job 5 goes to p2, so p1 starts as
    // "1 2 3 4".
    ASSERT_EQ(run("xnpr", {"-P", "p1", "a.txt"}).exitCode, 0);
    ASSERT_EQ(run("xnpr", {"-P", "p1", "b.txt"}).exitCode, 0);
    ASSERT_EQ(run("xnpr", {"-P", "p2", "a.txt"}).exitCode, 0);
    ASSERT_EQ(jobOrder(run("xnls", {"-P", "p1"}).out), "1 2 3 4");
    const struct {
        std::string job;
        std::string out;
        // Promoting the job already at the head says so and leaves the order as it was. Job 5 is
        // alone on p2, so it is at its head already and p1 does not move.
        std::string order; // p1's jobs after it
    } promotions[] = {
        {"4", "Job 4 promoted to the head of its queue.\n", "4 1 2 3"},
        {"4", "Job 4 is at the head of its queue already.\n", "4 1 2 3"},
        {"2", "Job 2 promoted to the head of its queue.\n", "2 4 1 3"},
        {"5", "Job 5 is at the head of its queue already.\n", "2 4 1 3"},
        {"3", "Job 3 promoted to the head of its queue.\n", "3 2 4 1"},
    };
    for (const auto& promotion : promotions) {
        // After each promotion only p1's order is checked; the rows run in order, so each order
        // starts from the one before.
        const ProgramResult promoted = run("xnpromote", {promotion.job});
        EXPECT_EQ(promoted.exitCode, 0) << promoted.err;
        EXPECT_EQ(promoted.out, promotion.out);
        EXPECT_EQ(jobOrder(run("xnls", {"-P", "p1"}).out), promotion.order) << promotion.job;
    }
    // Promotions on p1 never touched p2, which still holds only job 5.
    EXPECT_EQ(jobOrder(run("xnls", {"-P", "p2"}).out), "5");

    // A job is not what xnset or xndelete act on: the answer says what they looked for.
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {"xnset", {"-x", "job-name=X", "4"},
         "xnset: there is no printer or other server object \"4\" (job 4 is changed with "
         "xnmod)\n"},
        {"xndelete", {"4"},
         "xndelete: there is no printer or other server object \"4\" (job 4 is removed with "
         "xnrm)\n"},
        // Requests the simulator only accepts: nothing named, or nothing that exists, is refused.
        {"xnadd", {}, "xnadd: name the jobs to act on\n"},
        {"xnclose", {}, "xnclose: name the jobs to act on\n"},
        {"xnreorder", {}, "xnreorder: name the jobs to act on\n"},
        {"xnshutdown", {}, "xnshutdown: name the printers or servers to act on\n"},
        {"xncontrol", {}, "xncontrol: name the objects to act on\n"},
        {"xnclose", {"4", "9"}, "xnclose: there is no job \"9\"\n"},
        {"xnadd", {"p1"}, "xnadd: there is no job \"p1\"\n"},
        {"xnshutdown", {"4"}, "xnshutdown: there is no printer or other server object \"4\"\n"},
        {"xncontrol", {"nosuch"},
         "xncontrol: there is no printer or other server object \"nosuch\"\n"},
    };
    for (const auto& refusal : refused) {
        // Each refusal must exit with 1, print nothing on standard output, and give exactly the
        // expected message.
        const ProgramResult result = run(refusal.name, refusal.args);
        EXPECT_EQ(result.exitCode, 1) << refusal.name;
        EXPECT_EQ(result.out, "") << refusal.name;
        EXPECT_EQ(result.err, refusal.err) << refusal.name;
    }
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string out;
    } accepted[] = {
        {"xnshutdown", {"p1", "s1"}, "Shutdown: p1, s1 (request accepted).\n"},
        {"xnclose", {"4"}, "Close: 4 (request accepted).\n"},
        {"xncontrol", {"q1"}, "Control: q1 (request accepted).\n"},
    };
    // Requests that are only accepted still echo the objects they named.
    for (const auto& accept : accepted) {
        const ProgramResult result = run(accept.name, accept.args);
        EXPECT_EQ(result.exitCode, 0) << accept.name << ": " << result.err;
        EXPECT_EQ(result.out, accept.out) << accept.name;
    }

    // xnclean without an operand cleans the default printer, and says which jobs went.
    const ProgramResult cleaned = runAgainst(sim, work, "xnclean", {}, "", "p1");
    EXPECT_EQ(cleaned.exitCode, 0) << cleaned.err;
    EXPECT_EQ(cleaned.out, "Job 3 removed.\nJob 2 removed.\nJob 4 removed.\nJob 1 removed.\n"
                           "Printer p1: 4 jobs removed.\n");
    EXPECT_EQ(run("xnls", {"-P", "p1"}).out, "No jobs.\n");
    // Only job 5 on p2 is left across all printers.
    EXPECT_EQ(jobOrder(run("xnls", {}).out), "5");
}

// A job resubmitted to another printer goes to the end of that printer's jobs, by either road.
TEST_F(CommandHandlerTest, AResubmittedJobGoesToTheEndOfItsNewPrinter)
{
    // Job 3 goes to p2 first, and then job 1 is resubmitted there.
    ASSERT_EQ(run("xnpr", {"-P", "p2", "a.txt"}).exitCode, 0);
    ASSERT_EQ(run("xnresubmit", {"-P", "p2", "1"}).exitCode, 0);
    const std::string listed = run("xnls", {"-P", "p2"}).out;
    // Job 1 is listed after job 3 even though its number is lower, because a resubmitted job joins
    // the end of its new printer's queue.
    EXPECT_LT(listed.find("\n3 "), listed.find("\n1 ")) << listed;
}

// What a job's printer and the job's own attributes make of a print: a disabled printer refuses
// it, hold keeps it held, its owner is the user who sent it, and it goes when its printer does.
TEST_F(CommandHandlerTest, ThePrinterAndTheJobDecideWhatBecomesOfAPrint)
{
    // A disabled printer refuses the print with the server's message, and no job appears on p2.
    ASSERT_EQ(run("xndisable", {"p2"}).exitCode, 0);
    ProgramResult refused = run("xnpr", {"-P", "p2", "a.txt"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "xnpr: 5010-613 Printer p2 is not accepting jobs.\n");
    EXPECT_EQ(run("xnls", {"-P", "p2"}).out, "No jobs.\n");
    ASSERT_EQ(run("xnenable", {"p2"}).exitCode, 0);
    // After enabling, the print becomes job 3, so the refused print used up no job number.
    EXPECT_EQ(run("xnpr", {"-P", "p2", "a.txt"}).out,
              "Job 3 submitted to printer p2 (1 document).\n");

    // Job 4 is submitted with this value for the attribute and is listed as held. Job 5 gets a
    // value that differs only in its last part and stays pending.
    ProgramResult held =
        run("xnpr", {"-P", "p1", "-x", "1.0.10175.1.3.1.32=1.3.57.0.4.3.6.999.6", "b.txt"});
    ASSERT_EQ(held.exitCode, 0) << held.err;
    ProgramResult listed = run("xnls", {"4"});
    EXPECT_NE(listed.out.find("  held  "), std::string::npos) << listed.out;
    ProgramResult notHeld =
        run("xnpr", {"-P", "p1", "-x", "1.0.10175.1.3.1.32=1.3.57.0.4.3.6.999.7", "b.txt"});
    ASSERT_EQ(notHeld.exitCode, 0) << notHeld.err;
    EXPECT_NE(run("xnls", {"5"}).out.find("  pending  "), std::string::npos);

    // Job 6 is printed to p9 and disappears when p9 is deleted. Creating p9 again gives an empty
    // printer, not the old queue.
    ASSERT_EQ(run("xncreate", {"p9"}).exitCode, 0);
    ASSERT_EQ(run("xnpr", {"-P", "p9", "a.txt"}).exitCode, 0);
    ASSERT_EQ(run("xndelete", {"p9"}).exitCode, 0);
    EXPECT_EQ(run("xnls", {"6"}).err, "xnls: there is no job or printer \"6\"\n");
    ASSERT_EQ(run("xncreate", {"p9"}).exitCode, 0);
    EXPECT_EQ(run("xnls", {"-P", "p9"}).out, "No jobs.\n") << "a new printer of the same name";
}

// Without --objects the simulator serves its bundled sample, as a server with printers p1 and
// p2 would, and says so first; what the sample lacks is refused.
TEST(Simulator, WithoutObjectsItServesTheSample)
{
    // A simulator started with no --objects; the first print here is still job 3, and alice@ws1
    // appears in its listing.
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    TempWorkspace work;
    work.write("hello.txt", "hello\n");
    auto run = [&](const std::string& name, std::vector<std::string> args) {
        return runAgainst(sim, work, name, std::move(args));
    };
    ProgramResult printed = run("xnpr", {"-P", "p1", "hello.txt"});
    EXPECT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(printed.out, "Job 3 submitted to printer p1 (1 document).\n");
    ProgramResult listed = run("xnls", {});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("hello.txt"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("alice@ws1"), std::string::npos) << listed.out;
    EXPECT_EQ(run("xnenable", {"p7"}).err, "xnenable: there is no printer \"p7\"\n");
    // The program sends --help on; the server answers it, and lists nothing.
    ProgramResult asked = run("xnls", {"--help"});
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_EQ(asked.out.rfind("The print server simulator understands", 0), 0u) << asked.out;
    EXPECT_EQ(asked.out.find("hello.txt"), std::string::npos) << asked.out;

    // xnsim run directly, without starting a server: --help prints its own usage with exit 0, and
    // an --objects file that is missing gives exit code 2 and a message naming that file.
    ProgramRun alone;
    alone.path = std::string(XN_BINARY_DIR) + "/xnsim";
    alone.args = {"--port", "0", "--help"};
    ProgramResult help = alone.run();
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: xnsim", 0), 0u) << help.out << help.err;
    alone.args = {"--port", "0", "--objects", work.path("missing.txt")};
    ProgramResult missing = alone.run();
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos) << missing.err;
}

} // namespace
