// Removing ports through the spooler program as a user does: the exit code and the store say
// whether the port went.
#include "MonitorWorkspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using ::testing::HasSubstr;

class XnspoolPortsTest : public ::testing::TestWithParam<std::string>
{
protected:
    MonitorWorkspace ws;
};

TEST_P(XnspoolPortsTest, DeletePortRemovesOnlyAnExistingPort)
{
    struct Case {
        const char* name;
        int exitCode;
        const char* err;
    };
    const Case cases[] = {
        {"LV1:", 0, ""},
        // Only a port the monitor lists is handed to it, as a spooler does.
        {"LV1:", 1, "xnspool: there is no port LV1:; the ports are: LV2:\n"}, // gone already
        {"LV9:", 1, "xnspool: there is no port LV9:; the ports are: LV2:\n"},
        {"LV2:\\x", 1, "xnspool: there is no port LV2:\\x; the ports are: LV2:\n"},
    };
    ws.addPort("LV1:", {{"Host", "h1"}});
    ws.addPort("LV2:", {{"Host", "h2"}});
    for (const Case& c : cases) {
        const ProgramResult run = ws.xnspool(GetParam(), {"delete-port", c.name});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.name;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "") << c.name;
        }
    }
    std::map<std::string, std::string> values;
    EXPECT_FALSE(ws.portValues("LV1:", values));
    ASSERT_TRUE(ws.portValues("LV2:", values)) << "only the named port goes";
    EXPECT_EQ(values["Host"], "h2");
    const ProgramResult list = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "LV2:\tLocal Port\tLumaset Vuzedi\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, XnspoolPortsTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
