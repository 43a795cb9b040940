// The line-printer road against a real daemon, Debian's LPRng lpd, started by the test: a job
// sent by each monitor build arrives byte for byte at the daemon's queue output, whether the
// road is called in this process or a user prints through a port with the spooler program.
#include "../../portmon/LinePrinterRoute.h"

#include "Desktop.h"
#include "Library.h"
#include "LprngDaemon.h"
#include "MonitorWorkspace.h"
#include "Socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

using SendFn = bool (*)(const LinePrinterJob&);

class LprngInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiScriptReset();
        // No wait of the client may outlast the test's patience with a daemon that stalls.
        Socket::setSelectTimeout(10000);
        std::string why;
        if (!lpd.start(why))
            GTEST_FAIL() << why;
    }
    void TearDown() override
    {
        lpd.stop();
        EXPECT_THAT(UiUnanswered(), ::testing::IsEmpty()) << lpd.log();
        UiScriptReset();
        Socket::setSelectTimeout(100000);
    }

    // Every byte value, over more than one block of the client.
    static std::string binaryContent()
    {
        std::string content;
        for (int i = 0; i < 40000; ++i)
            content += static_cast<char>((i * 31 + i / 256) & 0xFF);
        return content;
    }

    LprngDaemon lpd{{"nt", "w95"}};
    MonitorWorkspace ws;
};

TEST_F(LprngInteropTest, JobsOfBothBuildsArrive)
{
    const std::string content = binaryContent();
    const struct {
        const char* library;
        const char* queue;
    } builds[] = {{"RQMMONNT.dll", "nt"}, {"RQMMON95", "w95"}};
    for (const auto& build : builds) {
        SCOPED_TRACE(build.library);
        HMODULE module = LoadLibrary(build.library);
        ASSERT_NE(module, nullptr) << GetLastError();
        auto send = reinterpret_cast<SendFn>(
            GetProcAddress(module, "_Z17sendToLinePrinterRK14LinePrinterJob"));
        ASSERT_NE(send, nullptr);
        const std::string spool = ws.path(std::string("spool/") + build.queue + ".spl");
        ws.write(std::string("spool/") + build.queue + ".spl", content);
        const LinePrinterJob job{
            "Network Printer",  "127.0.0.1", std::to_string(lpd.port()), build.queue, "alice",
            "Quarterly report", spool};
        EXPECT_TRUE(send(job)) << lpd.log();
        const std::string printed = lpd.waitForOutput(build.queue, content.size(), 15000);
        EXPECT_EQ(printed.size(), content.size()) << lpd.log();
        EXPECT_TRUE(printed == content) << "the bytes arrive unchanged";
        FreeLibrary(module);
    }
}

TEST_F(LprngInteropTest, PrintedThroughAPortOfTheSpooler)
{
    const std::string content = binaryContent();
    ws.write("doc.bin", content);
    for (const char* build : {"nt", "95"}) {
        SCOPED_TRACE(build);
        const std::string queue = std::string(build) == "nt" ? "nt" : "w95";
        ws.addPort("LPR:", {{"Host", "127.0.0.1"},
                            {"Port", std::to_string(lpd.port())},
                            {"Printer", queue},
                            {"Server", "Network Printer"}});
        ws.write("log", "");
        const ProgramResult result =
            ws.xnspool(build, {"print", "--port", "LPR:", "--user", "alice", ws.path("doc.bin")},
                       "", {{"XN_UI_LOG", ws.path("log")}, {"XNBASE", ws.dir()}});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(ws.lines("log"), ::testing::IsEmpty()) << "no message";
        EXPECT_THAT(ws.spoolFiles(), ::testing::IsEmpty()) << "the spool file is gone";
        const std::string printed = lpd.waitForOutput(queue, content.size(), 15000);
        EXPECT_EQ(printed.size(), content.size()) << lpd.log();
        EXPECT_TRUE(printed == content) << "the bytes arrive unchanged";
    }
}

} // namespace
