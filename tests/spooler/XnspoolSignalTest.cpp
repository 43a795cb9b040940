// Signals that reach the spooler program while a job is handed to its server, as a user's Ctrl-C
// does: xnspool runs as a child process and prints to a server or daemon of the test's own that
// holds the job at a known step, so each signal lands there. What is judged is what the user
// is told, one line per job, and which spool files are kept. The waits a signal must end (a
// named pipe's writer, a lock another process holds) meet a pipe or a holder of the test's own.
#include "HoldPoint.h"
#include "LockHolder.h"
#include "LpdTestPeer.h"
#include "MonitorWorkspace.h"
#include "SimulatorProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A bound for each wait of the test on the child, so that a fault fails the test instead of
// holding it; no outcome depends on it.
const auto SAFETY = std::chrono::seconds(30);

// Waits until done() holds or the safety bound passes; whether it holds.
template <class F> bool eventually(F done)
{
    const auto until = std::chrono::steady_clock::now() + SAFETY;
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class XnspoolSignalTest : public ::testing::TestWithParam<std::string>
{
protected:
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts xnspool printing the files through LV1:, standard error into a file, standard
    // input from the descriptor given (else nothing).
    void start(const std::vector<std::string>& files, int input = -1)
    {
        std::vector<std::string> args = {"print", "--port", "LV1:"};
        args.insert(args.end(), files.begin(), files.end());
        run(args, input);
    }

    // Starts xnspool with the command's arguments, as start does; `ignored`: a signal it is
    // started with ignored (0: none), `error`: its standard error instead of the file.
    void run(const std::vector<std::string>& command, int input, int ignored = 0, int error = -1)
    {
        std::vector<std::string> args = {"xnspool", "--build", GetParam()};
        args.insert(args.end(), command.begin(), command.end());
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string errFile = ws.path("err");
        pid = fork();
        if (pid == 0) {
            dup2(input >= 0 ? input : open("/dev/null", O_RDONLY), 0);
            dup2(error >= 0 ? error : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                 2);
            if (ignored != 0)
                signal(ignored, SIG_IGN);
            execv(XN_BINARY_DIR "/xnspool", argv.data());
            _exit(127);
        }
    }

    // The print requests the server got (the Windows NT build asks it something first).
    static size_t requests(const SimulatorProcess& sim)
    {
        size_t count = 0;
        for (const std::string& line : sim.log())
            count += line.rfind("request", 0) == 0 && line.find(" command=10 ") != line.npos;
        return count;
    }

    std::string err() const { return ws.read("err"); }

    // LV1: at the simulator's p1, for a user whose first job made the settings that suppress
    // the job settings dialog.
    void printTo(const SimulatorProcess& sim)
    {
        ws.setConfiguration("InstallPath", ws.path("install"));
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
    }

    // Waits for a line of xnspool's that starts with the text.
    bool said(const std::string& start)
    {
        return eventually([&] { return err().find("xnspool: " + start) != std::string::npos; });
    }

    // The exit code of xnspool, once it ended; -1 when it did not end or ended by a signal.
    int exitCode()
    {
        int status = 0;
        bool ended = false;
        if (!eventually([&] { return ended = ended || waitpid(pid, &status, WNOHANG) == pid; }))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        std::istringstream in(err());
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }

    // The head of a job's line.
    std::string job(int number, const std::string& file) const
    {
        return "xnspool: job " + std::to_string(number) + " \"" + ws.path(file) +
               "\" of printer LV1:";
    }
    // The notice of the first signal, and the line of a job kept when a second one came.
    std::string letEnd(int number, const std::string& file) const
    {
        return "xnspool: SIGINT came while " + job(number, file).substr(9) +
               " is handed to its server: that is let end; a second SIGINT ends xnspool at once";
    }
    std::string kept(int number, const std::string& file, const std::string& sentTo) const
    {
        const std::string spool = ws.spoolDir() + "/" + ws.spoolFiles().at(0);
        return job(number, file) +
               (sentTo.empty()
                    ? " was not sent when a second SIGINT ended xnspool: the server does not "
                      "have it. Its spool file " +
                          spool + " is kept: print it again with "
                    : " was being sent to " + sentTo +
                          " when a second SIGINT ended xnspool: the server may already have it. "
                          "Its spool file " +
                          spool +
                          " is kept: unless the server lists the job, print it again "
                          "with ") +
               "\"xnspool print --port LV1: " + spool + "\", then delete it";
    }

    MonitorWorkspace ws;
    pid_t pid = -1;
};

// Three files to a line-printer daemon that holds the second job once it has its data file.
// One SIGINT there lets that job end and stops the run before the third; a second one ends
// xnspool at once and keeps the job's spool file, which the daemon may have whole. Either way
// every job of the run has its line.
TEST_P(XnspoolSignalTest, SignalsWhileAJobIsSentToADaemon)
{
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "two SIGINTs" : "one SIGINT");
        for (const std::string& name : ws.spoolFiles())
            std::remove((ws.spoolDir() + "/" + name).c_str());
        for (const char* file : {"a", "b", "c"})
            ws.write(file, std::string("document ") + file);
        std::atomic<bool> holding{false};
        std::vector<std::string> received;
        LpdTestPeer daemon(
            [&](LpdTestPeer& p, int connection) {
                p.expect("\x02lp\n", "receive-job");
                p.send(LpdTestPeer::hex("00"));
                received.push_back(p.receiveFile());
                if (connection == 1) {
                    holding = true;
                    p.stall();
                    if (twice)
                        return;
                }
                p.send(LpdTestPeer::hex("00"));
                p.receiveFile();
                p.send(LpdTestPeer::hex("00"));
            },
            3);
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", std::to_string(daemon.port())},
                            {"Printer", "lp"},
                            {"Server", "Network Printer"}});
        start({ws.path("a"), ws.path("b"), ws.path("c")});
        ASSERT_TRUE(eventually([&] { return holding.load(); })) << err();
        kill(pid, SIGINT);
        ASSERT_TRUE(said("SIGINT came while")) << err();
        // The daemon holds the job until xnspool ended, or until the job is let end.
        if (twice) {
            kill(pid, SIGINT);
            EXPECT_EQ(exitCode(), 128 + SIGINT);
            daemon.release();
        } else {
            daemon.release();
            EXPECT_EQ(exitCode(), 128 + SIGINT);
        }
        EXPECT_THAT(daemon.finish(), IsEmpty());
        EXPECT_THAT(received, ElementsAre("document a", "document b")) << "c was never begun";
        const std::string took =
            " was printed: The line-printer daemon at 127.0.0.1:" + std::to_string(daemon.port()) +
            " took the job.";
        const std::string stopped =
            "xnspool: stopped by SIGINT: 1 file(s) not printed, from " + ws.path("c") + " on";
        if (twice) {
            ASSERT_EQ(ws.spoolFiles().size(), 1u) << "the second job's spool file is kept";
            EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), "document b");
            EXPECT_THAT(lines(),
                        ElementsAre(letEnd(2, "b"), job(1, "a") + took,
                                    kept(2, "b", "127.0.0.1:" + std::to_string(daemon.port())),
                                    stopped));
        } else {
            EXPECT_THAT(ws.spoolFiles(), IsEmpty());
            EXPECT_THAT(lines(), ElementsAre(letEnd(2, "b"), job(1, "a") + took, job(2, "b") + took,
                                             stopped));
        }
    }
}

// Two SIGINTs while a job is handed to a print server that holds it: before the document went
// (the Windows NT build's check that the server answers) the server does not have it; once the
// print request went, it may.
TEST_P(XnspoolSignalTest, SecondSignalSaysWhetherTheServerMayHaveTheJob)
{
    struct Case {
        const char* name;
        const char* script;
        bool sent;
    };
    const Case cases[] = {
        {"held at the server check", "connect stall\n", false},
        {"held once the print request came", "rule command 10\n  stall\n", true},
    };
    ws.write("doc", "the document");
    // The user's first job makes the settings that suppress the job settings dialog.
    ws.setConfiguration("InstallPath", ws.path("install"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sent && GetParam() != "nt")
            continue; // only the Windows NT build checks the server first
        for (const std::string& name : ws.spoolFiles())
            std::remove((ws.spoolDir() + "/" + name).c_str());
        SimulatorProcess sim;
        sim.setScript(c.script);
        ASSERT_TRUE(sim.start());
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
        start({ws.path("doc")});
        ASSERT_THAT(sim.waitForLog("fault "), ::testing::EndsWith(" stall"));
        kill(pid, SIGINT);
        ASSERT_TRUE(said("SIGINT came while")) << err();
        kill(pid, SIGINT);
        EXPECT_EQ(exitCode(), 128 + SIGINT);
        ASSERT_EQ(ws.spoolFiles().size(), 1u) << err();
        EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), "the document");
        EXPECT_THAT(lines(),
                    ElementsAre(letEnd(1, "doc"),
                                kept(1, "doc", c.sent ? "127.0.0.1:" + sim.portText() : "")));
    }
}

// Ctrl-C (SIGINT) or SIGTERM while a producer on a pipe is still writing: the job is ended as a
// spooler ends a job it aborts. Its spool file goes, the server gets nothing of it, one line says
// so; the job printed before it is said too, with the server's answer.
TEST_P(XnspoolSignalTest, SignalWhileADocumentIsSpooledCancelsItsJob)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    printTo(sim);
    ws.write("doc", "the document");
    // Half a document, then the producer waits: the spool file holds what came so far.
    const std::string half(6 * 16384, 'x');
    // Runs xnspool on the files with half a document on standard input, and stops it there.
    auto interrupt = [&](const std::vector<std::string>& files, int signal) {
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        start(files, input[0]);
        close(input[0]);
        ASSERT_EQ(write(input[1], half.data(), half.size()), static_cast<ssize_t>(half.size()));
        // Any job before it went (its spool file is gone); standard input is being spooled.
        EXPECT_TRUE(eventually([&] {
            const std::vector<std::string> spooled = ws.spoolFiles();
            return spooled.size() == 1 && ws.read("spool/" + spooled[0]) == half;
        }));
        kill(pid, signal);
        EXPECT_EQ(exitCode(), 128 + signal);
        close(input[1]);
        EXPECT_THAT(ws.spoolFiles(), IsEmpty());
    };
    // Each signal that would end xnspool: of a user, a closed terminal, a service manager.
    const std::pair<int, std::string> signals[] = {
        {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},
        {SIGQUIT, "SIGQUIT"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},
        {SIGUSR1, "SIGUSR1"}, {SIGRTMIN + 3, "SIGRTMIN+3"},
    };
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        interrupt({"-"}, signal);
        EXPECT_EQ(err(), "xnspool: job 1 \"Standard input\" of printer LV1: was interrupted by " +
                             name + " and cancelled: its spool file is removed, nothing was sent\n");
    }
    for (const std::string& line : sim.log())
        EXPECT_EQ(line.rfind("request", 0), std::string::npos) << "the server got " << line;

    interrupt({ws.path("doc"), "-"}, SIGINT);
    const std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 2u) << err();
    EXPECT_THAT(said[0], ::testing::MatchesRegex("xnspool: job 1 \".*/doc\" of printer LV1: was "
                                                 "printed: The server 127\\.0\\.0\\.1:" +
                                                 sim.portText() + " took the job as job [0-9]+\\."));
    EXPECT_EQ(said[1], "xnspool: job 2 \"Standard input\" of printer LV1: was interrupted by "
                       "SIGINT and cancelled: its spool file is removed, nothing was sent");
}

// One SIGINT at each instant of a job read from standard input, the input ending right after:
// before anything is read, once its end was read but before the job is handed over (both
// cancel it), and once the job was printed but before the run ends (printed, and said). Each
// time the job has its one line, and the exit code says the signal stopped the run.
TEST_P(XnspoolSignalTest, ASignalAtAnyInstantOfStandardInputGivesTheJobItsLine)
{
    struct Case {
        const char* point;
        bool printed;
    };
    const Case cases[] = {
        {"print.started", false},
        {"print.spooled", false},
        {"print.ended", true},
    };
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    printTo(sim);
    const std::string document = "the document\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        HoldPoint hold(c.point);
        ws.setEnv("XN_HOLD_AT", hold.setting().c_str());
        // Only the test holds the pipe's writing end, so that closing it ends the input.
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        start({"-"}, input[0]);
        close(input[0]);
        ASSERT_EQ(write(input[1], document.data(), document.size()),
                  static_cast<ssize_t>(document.size()));
        // Past the start the input's end is what lets xnspool go on to the point.
        if (std::string(c.point) != "print.started")
            close(input[1]);
        int status = -1;
        std::thread waiting([&, child = pid] {
            waitpid(child, &status, 0);
            hold.ended();
        });
        const size_t before = requests(sim);
        const std::string reached = hold.reached();
        kill(pid, SIGINT);
        if (std::string(c.point) == "print.started")
            close(input[1]);
        hold.release();
        waiting.join();
        pid = -1;
        ws.setEnv("XN_HOLD_AT", nullptr);
        EXPECT_EQ(reached, c.point) << err();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGINT) << status;
        EXPECT_THAT(ws.spoolFiles(), IsEmpty());
        const std::vector<std::string> said = lines();
        ASSERT_EQ(said.size(), 1u) << err();
        if (c.printed) {
            EXPECT_THAT(said[0],
                        ::testing::MatchesRegex("xnspool: job [0-9]+ \"Standard input\" of printer "
                                                "LV1: was printed: The server 127\\.0\\.0\\.1:" +
                                                sim.portText() + " took the job as job [0-9]+\\."));
            EXPECT_EQ(requests(sim), before + 1);
        } else {
            EXPECT_THAT(said[0], ::testing::MatchesRegex(
                                     "xnspool: job [0-9]+ \"Standard input\" of printer LV1: was "
                                     "interrupted by SIGINT and cancelled: its spool file is "
                                     "removed, nothing was sent"));
            EXPECT_EQ(requests(sim), before) << "the server got the cancelled job";
        }
    }
}

// What stops no run: a signal xnspool was started with ignored (nohup's SIGHUP), and the
// SIGPIPE of its own write to a standard error that nobody reads. Each job still prints.
TEST_P(XnspoolSignalTest, SignalsThatStopNothing)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    printTo(sim);
    ws.write("doc", "the document");

    // SIGHUP while standard input is spooled, the input ending right after.
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    run({"print", "--port", "LV1:", "-"}, input[0], SIGHUP);
    close(input[0]);
    ASSERT_EQ(write(input[1], "half", 4), 4);
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::string> spooled = ws.spoolFiles();
        return spooled.size() == 1 && ws.read("spool/" + spooled[0]) == "half";
    }));
    kill(pid, SIGHUP);
    close(input[1]);
    EXPECT_EQ(exitCode(), 0) << err();
    EXPECT_EQ(err(), "");
    EXPECT_EQ(requests(sim), 1u);

    // The first file's line goes to a pipe whose reader has gone; the second file still prints.
    int error[2];
    ASSERT_EQ(pipe2(error, O_CLOEXEC), 0);
    close(error[0]);
    run({"print", "--port", "LV1:", ws.path("missing"), ws.path("doc")}, -1, 0, error[1]);
    close(error[1]);
    EXPECT_EQ(exitCode(), 1);
    EXPECT_EQ(requests(sim), 2u);
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

// A named pipe as the file to print is opened without waiting for its writer; the writer is
// waited for as standard input's producer is. One that never comes: a SIGTERM cancels the job,
// nothing is kept or sent. One that comes: its document prints.
TEST_P(XnspoolSignalTest, ANamedPipesWriterIsWaitedForUntilASignal)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    printTo(sim);
    const std::string fifo = ws.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Its spool file made, the job waits for the document.
    const auto waiting = [&] { return eventually([&] { return ws.spoolFiles().size() == 1; }); };

    start({fifo});
    ASSERT_TRUE(waiting()) << "xnspool waits to open the pipe: " << err();
    kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(), 128 + SIGTERM);
    EXPECT_EQ(err(), "xnspool: job 1 \"" + fifo +
                         "\" of printer LV1: was interrupted by SIGTERM and cancelled: its spool "
                         "file is removed, nothing was sent\n");
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
    EXPECT_EQ(requests(sim), 0u);

    start({fifo});
    ASSERT_TRUE(waiting()) << err();
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "through the pipe", 16), 16);
    close(writer);
    EXPECT_EQ(exitCode(), 0) << err();
    EXPECT_EQ(err(), "");
    EXPECT_EQ(requests(sim), 1u);
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

// A job whose user's settings file is to be made while another process holds its lock waits,
// says what it waits for, and a SIGTERM ends that wait: the job is kept whole and not sent, its
// line names its spool file, and the file after it is not begun.
TEST_P(XnspoolSignalTest, ASignalEndsTheWaitForASettingsLockAndKeepsTheJob)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    printTo(sim);
    ws.write("a", "document a");
    ws.write("b", "document b");
    std::filesystem::create_directories(ws.path("install/u1"));
    const std::string settings = ws.path("install/u1/Vuzedi.ini");
    LockHolder holder(settings + ".lock");
    ASSERT_TRUE(holder.holding);
    ws.setEnv("XN_LOCK_NOTICE_MS", "0");
    start({"--user", "u1", ws.path("a"), ws.path("b")});
    const std::string waiting =
        "xnspool: waiting for " + settings + ".lock, held by another program";
    ASSERT_TRUE(said(waiting.substr(9))) << err();
    kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(), 128 + SIGTERM);
    ASSERT_EQ(ws.spoolFiles().size(), 1u) << err();
    const std::string spool = ws.spoolDir() + "/" + ws.spoolFiles()[0];
    EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), "document a");
    EXPECT_THAT(
        lines(),
        ElementsAre(waiting,
                    job(1, "a") +
                        " was not printed: EndDocPort failed (error 1223): The job was not sent: "
                        "the wait for " +
                        settings +
                        ".lock (the user's settings), held by another program, was ended. Its "
                        "spool file " +
                        spool + " is kept: print it again with \"xnspool print --port LV1: " +
                        spool + "\", then delete it",
                    "xnspool: stopped by SIGTERM: 1 file(s) not printed, from " + ws.path("b") +
                        " on"));
    EXPECT_EQ(requests(sim), 0u);
    EXPECT_FALSE(ws.exists("install/u1/Vuzedi.ini"));
}

// A change of the registry store while another process holds its lock waits, says so, and is
// made once the lock is free.
TEST_P(XnspoolSignalTest, AChangeWaitsForAHeldRegistryLockAndSaysSo)
{
    ws.addPort("LV1:", {{"Host", "127.0.0.1"}, {"Port", "1"}, {"Printer", "p1"}});
    LockHolder holder(ws.path("registry.lock"));
    ASSERT_TRUE(holder.holding);
    ws.setEnv("XN_LOCK_NOTICE_MS", "0");
    run({"delete-port", "LV1:"}, -1);
    const std::string waiting =
        "xnspool: waiting for " + ws.path("registry.lock") + ", held by another program";
    ASSERT_TRUE(said(waiting.substr(9))) << err();
    std::map<std::string, std::string> values;
    EXPECT_TRUE(ws.portValues("LV1:", values)) << "nothing changes while the lock is held";
    holder.release();
    EXPECT_EQ(exitCode(), 0) << err();
    EXPECT_THAT(lines(), ElementsAre(waiting));
    EXPECT_FALSE(ws.portValues("LV1:", values));
}

INSTANTIATE_TEST_SUITE_P(Builds, XnspoolSignalTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
