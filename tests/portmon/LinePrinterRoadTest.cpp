// Printing through a line-printer port as a user does: xnspool loads a monitor build and prints
// a file, which the monitor sends to a small daemon of the test's own on 127.0.0.1. A job the
// daemon did not take stays (its spool file and the spooler's job), and the spooler program
// says why; each wait for the daemon ends within the time-out ("SELECTTIMEOUT", shortened here):
// a daemon that would hold the spooler for longer than the test's own limit fails the test.
#include "ClosedPort.h"
#include "LpdTestPeer.h"
#include "MonitorWorkspace.h"
#include "ProgramRun.h"
#include "UnacceptedPort.h"
#include "WinSock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char* const DOCUMENT = "Minutes of the Monday meeting\n";
// The time-out the monitor is given, in seconds.
const int TIMEOUT = 2;

// The daemon's side of a job it takes, up to the acknowledgement of the control file.
void takeJob(LpdTestPeer& p)
{
    p.expect("\x02lp\n", "receive-job");
    p.send(LpdTestPeer::hex("00"));
    const std::string header = p.receiveLine();
    p.send(LpdTestPeer::hex("00"));
    p.expect(DOCUMENT + std::string(1, '\0'), "data file");
    p.send(LpdTestPeer::hex("00"));
    p.receiveLine();
    p.send(LpdTestPeer::hex("00"));
    p.expect("H127.0.0.1\nPalice\nNminutes\n" + std::string(1, '\0'), "control file");
    p.send(LpdTestPeer::hex("00"));
}

class LinePrinterRoadTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override { ws.write("minutes.txt", DOCUMENT); }

    // Prints minutes.txt through LV1: at the daemon on port, where nobody can see the monitor's
    // message boxes (their text comes on standard error).
    void print(int port, const std::map<std::string, std::string>& environment = {})
    {
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", std::to_string(port)},
                            {"Printer", "lp"},
                            {"Server", "Network Printer"}});
        ProgramRun run;
        run.path = XN_BINARY_DIR "/xnspool";
        run.args = {"--build", GetParam(), "print", "--port", "LV1:", "--user", "alice",
                    "--document", "minutes", ws.path("minutes.txt")};
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XN_UI_SCRIPT", "XN_UI_LOG"})
            run.environment[name] = std::nullopt;
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.environment["SELECTTIMEOUT"] = std::to_string(TIMEOUT);
        run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        for (const auto& [name, value] : environment)
            run.environment[name] = value;
        result = run.run();
    }

    // Checks that the job stayed, said why and named its spool file, which holds the document.
    void expectKept(const std::string& error, const std::string& why)
    {
        EXPECT_EQ(result.exitCode, 1) << result.err;
        ASSERT_EQ(ws.spoolFiles().size(), 1u) << "the spool file stays";
        const std::string kept = ws.spoolDir() + "/" + ws.spoolFiles()[0];
        EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), DOCUMENT);
        EXPECT_THAT(result.err, HasSubstr("xnspool: job 1 \"minutes\" of printer LV1: was not "
                                          "printed: EndDocPort failed (error " +
                                          error + "): "));
        EXPECT_THAT(result.err, HasSubstr(why));
        EXPECT_THAT(result.err, HasSubstr(" Its spool file " + kept +
                                          " is kept: print it again with \"xnspool print --port "
                                          "LV1: " +
                                          kept + "\", then delete it\n"));
    }

    MonitorWorkspace ws;
    ProgramResult result;
};

TEST_P(LinePrinterRoadTest, JobTheDaemonTookIsDeleted)
{
    LpdTestPeer daemon([](LpdTestPeer& p, int) { takeJob(p); });
    print(daemon.port());
    EXPECT_THAT(daemon.finish(), IsEmpty());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

TEST_P(LinePrinterRoadTest, JobsTheDaemonDidNotTakeStay)
{
    struct Case {
        const char* name;
        LpdTestPeer::Script daemon;
        const char* error;
        const char* why;
    };
    const Case cases[] = {
        {"refuses the queue",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send(LpdTestPeer::hex("01"));
         },
         "58", "createPrinterJob: 1 printer: lp receiveMessage: 1"},
        {"closes in the middle of the file",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send(LpdTestPeer::hex("00"));
             p.receiveLine();
             p.send(LpdTestPeer::hex("00"));
             p.receive(5);
             p.closeConnection();
         },
         "58", "sendDataFile: -1"},
        {"answers garbage",
         [](LpdTestPeer& p, int) {
             p.expect("\x02lp\n", "receive-job");
             p.send("HTTP/1.0 400 Bad Request\r\n\r\n");
             p.closeConnection();
         },
         "58", "createPrinterJob: 72 printer: lp HTTP/1.0 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : ws.spoolFiles())
            std::remove((ws.spoolDir() + "/" + name).c_str());
        LpdTestPeer daemon(c.daemon);
        print(daemon.port());
        EXPECT_THAT(daemon.finish(), IsEmpty());
        expectKept(c.error, c.why);
        // Nobody saw the monitor's message: its text is in the job's one line, once.
        EXPECT_THAT(result.err, HasSubstr(std::string("EndDocPort failed (error ") + c.error +
                                          "): Windows System Error: "));
        EXPECT_EQ(result.err.find("Windows System Error"),
                  result.err.rfind("Windows System Error"));
    }
}

TEST_P(LinePrinterRoadTest, UnreachableDaemonKeepsTheJob)
{
    print(closedPort());
    expectKept("53", "Unable to establish connection with print server running on host "
                     "127.0.0.1, port ");
}

// Drips a byte of reply every tenth of a second until the client goes or `most` went out;
// how many went out.
int drip(LpdTestPeer& p, int most)
{
    int sent = 0;
    while (sent < most && !p.releasedWithin(100) && p.connection().send("x", 1) == 1)
        ++sent;
    return sent;
}

TEST_P(LinePrinterRoadTest, SilentDaemonCostsOneTimeOut)
{
    // The daemon says nothing to the job until the client gives up on it, then starts a reply
    // it drips out: a client that gave up on a silent daemon does not wait for a reply too.
    std::atomic<int> dripped{0};
    LpdTestPeer daemon([&](LpdTestPeer& p, int) {
        p.expect("\x02lp\n", "receive-job");
        if (!p.receive(1).empty())
            p.fail("the client sent more instead of ending");
        dripped = drip(p, 1000);
    });
    print(daemon.port());
    daemon.release();
    EXPECT_THAT(daemon.finish(), IsEmpty());
    // Said in words: which daemon, how long it was waited for, and what became of the job.
    expectKept("1460", "EndDocPort failed (error 1460): The line-printer daemon at 127.0.0.1:" +
                           std::to_string(daemon.port()) +
                           " did not answer within 2 seconds when asked to take a job for queue lp: "
                           "nothing of the job was sent. Its spool file ");
    EXPECT_LT(dripped, 10) << "the client waited for a reply after the time-out";
}

TEST_P(LinePrinterRoadTest, DrippingDaemonEndsWithinTheTimeOut)
{
    // The daemon takes the job, then answers a byte now and then, each well within the
    // time-out: the reply as a whole has one, so the client goes before the daemon is done.
    const int most = 40 * TIMEOUT * 10;
    std::atomic<int> dripped{0};
    LpdTestPeer daemon([&](LpdTestPeer& p, int) {
        takeJob(p);
        dripped = drip(p, most);
    });
    print(daemon.port());
    daemon.release();
    EXPECT_THAT(daemon.finish(), IsEmpty());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(ws.spoolFiles(), IsEmpty()) << "the daemon has the job";
    EXPECT_LT(dripped, most) << "the client read the drip to its end";
}

TEST_P(LinePrinterRoadTest, DaemonThatNeverAcceptsCostsOneTimeOut)
{
    const UnacceptedPort daemon;
    ASSERT_NE(daemon.port(), 0);

    // Without a time-out of its own the connect would outlast the test's limit for a program.
    // Each connect that runs out of time (WSAETIMEDOUT, 10060) is an error of the log.
    std::filesystem::create_directory(ws.path("base"));
    print(daemon.port(), {{"XNBASE", ws.path("base")}});
    const std::string port = std::to_string(daemon.port());
    expectKept("1460", "Unable to establish connection with print server running on host "
                       "127.0.0.1, port " +
                           port + ". The line-printer daemon at 127.0.0.1:" + port +
                           " did not accept the connection within 2 seconds: nothing of the job was "
                           "sent.");
    size_t timeOuts = 0;
    std::istringstream log(ws.read("base/error.log"));
    for (std::string line; std::getline(log, line);)
        timeOuts += line.find("connect() failed, error=10060") != std::string::npos;
    EXPECT_EQ(timeOuts, 1u) << ws.read("base/error.log");
    const std::string words = "did not accept the connection within";
    EXPECT_EQ(result.err.find(words), result.err.rfind(words)) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Builds, LinePrinterRoadTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
