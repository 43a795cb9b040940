// Both of the monitor's waits that "SELECTTIMEOUT" sets (the server check before a job goes to
// the server, and each wait for a line-printer daemon) read it alike: a value that is not
// understood is said once on the spooler's standard error, with the time-out used instead, and
// the job goes on.
#include "LpdTestPeer.h"
#include "MonitorWorkspace.h"
#include "SimulatorProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using ::testing::IsEmpty;

const char* const DOCUMENT = "Minutes of the Monday meeting\n";

std::string statement(const std::string& value, const std::string& instead)
{
    return "xnspool: The setting SELECTTIMEOUT=\"" + value +
           "\" is not understood (a whole number of seconds from 1 to 86400); used instead: " +
           instead + ".\n";
}

class TimeOutSettingTest : public ::testing::Test
{
protected:
    void SetUp() override { ws.write("minutes.txt", DOCUMENT); }

    // Prints minutes.txt through LV1: with the Windows NT build, the one that checks a server
    // before it sends.
    ProgramResult print(const std::map<std::string, std::string>& port, const std::string& value)
    {
        ws.addPort("LV1:", port);
        ws.write("script", "");
        return ws.xnspool("nt",
                          {"print", "--port", "LV1:", "--user", "alice", "--document", "minutes",
                           ws.path("minutes.txt")},
                          "",
                          {{"SELECTTIMEOUT", value},
                           {"XNNOTIFY", "1"},
                           {"XNBASE", ws.dir()},
                           {"XN_UI_SCRIPT", ws.path("script")},
                           {"XN_UI_LOG", ws.path("log")},
                           {"ASAN_OPTIONS", "detect_leaks=0"}});
    }

    MonitorWorkspace ws;
};

TEST_F(TimeOutSettingTest, TheServerCheckSaysWhatItCannotTake)
{
    SimulatorProcess sim;
    ASSERT_TRUE(sim.start());
    ws.setConfiguration("InstallPath", ws.path("install"));
    std::filesystem::create_directories(ws.path("install/alice"));
    const ProgramResult result = print({{"Host", "127.0.0.1"},
                                        {"Port", sim.portText()},
                                        {"Printer", "p1"},
                                        {"Server", "Lumaset Manager"}},
                                       "2x");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, statement("2x", "15 seconds"));
    EXPECT_NE(sim.waitForLog("upload"), "") << "the job was sent";
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

TEST_F(TimeOutSettingTest, TheLinePrinterClientSaysWhatItCannotTake)
{
    LpdTestPeer daemon([](LpdTestPeer& p, int) {
        // Each of the job's frames is taken whole and acknowledged.
        p.expect("\x02lp\n", "receive-job");
        p.send(LpdTestPeer::hex("00"));
        for (int file = 0; file < 2; ++file) {
            p.receiveFile();
            p.send(LpdTestPeer::hex("00"));
        }
    });
    const ProgramResult result = print({{"Host", "127.0.0.1"},
                                        {"Port", std::to_string(daemon.port())},
                                        {"Printer", "lp"},
                                        {"Server", "Network Printer"}},
                                       "86401");
    EXPECT_THAT(daemon.finish(), IsEmpty());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, statement("86401", "100 seconds"));
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

} // namespace
