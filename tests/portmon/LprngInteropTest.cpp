// The line-printer road against a real daemon, Debian's LPRng lpd, started by the test: a job
// sent by each monitor build arrives byte for byte at the daemon's queue output.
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

    LprngDaemon lpd{{"nt", "w95"}};
    MonitorWorkspace ws;
};

TEST_F(LprngInteropTest, JobsOfBothBuildsArrive)
{
    // Every byte value, over more than one block of the client.
    std::string content;
    for (int i = 0; i < 40000; ++i)
        content += static_cast<char>((i * 31 + i / 256) & 0xFF);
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
        const LinePrinterJob job{"Network Printer", "127.0.0.1", std::to_string(lpd.port()),
                                 build.queue,       "alice",     "Quarterly report",
                                 spool};
        EXPECT_TRUE(send(job)) << lpd.log();
        const std::string printed = lpd.waitForOutput(build.queue, content.size(), 15000);
        EXPECT_EQ(printed.size(), content.size()) << lpd.log();
        EXPECT_TRUE(printed == content) << "the bytes arrive unchanged";
        FreeLibrary(module);
    }
}

} // namespace
