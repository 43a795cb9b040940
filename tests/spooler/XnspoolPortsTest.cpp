// Listing, adding and removing ports through the spooler program as a user does, also while
// other spooler processes change the list: the exit code, what it says and the store tell.
#include "HoldPoint.h"
#include "MonitorWorkspace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
        {"LV1:", 1, "xnspool: there is no port \"LV1:\"; the ports are: LV2:\n"}, // gone already
        {"LV9:", 1, "xnspool: there is no port \"LV9:\"; the ports are: LV2:\n"},
        {"LV2:\\x", 1, "xnspool: there is no port \"LV2:\\x\"; the ports are: LV2:\n"},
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

// Ports added by another process between the call that sizes the list and the call that fills
// it, or between the two levels read, are read again: every port is listed, nothing fails.
TEST_P(XnspoolPortsTest, PortsAddedWhileTheListIsReadAreListed)
{
    // The first sizing is of the names (level 1), the second of the lines (level 2).
    for (const char* point : {"enumports.sized", "enumports.sized#2"}) {
        SCOPED_TRACE(point);
        ws.write("registry", "");
        ws.addPort("LV1:", {});
        HoldPoint hold(point);
        ProgramResult listed;
        std::thread listing([&] {
            listed = ws.xnspool(GetParam(), {"ports"}, "", {{"XN_HOLD_AT", hold.setting()}});
            hold.ended();
        });
        const std::string reached = hold.reached();
        for (const char* name : {"LV2:", "LV3:", "LV4:"})
            ws.addPort(name, {});
        hold.release();
        listing.join();
        EXPECT_EQ(reached, "enumports.sized");
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_EQ(listed.err, "");
        EXPECT_EQ(listed.out, "LV1:\tLocal Port\tLumaset Vuzedi\nLV2:\tLocal Port\tLumaset "
                              "Vuzedi\nLV3:\tLocal Port\tLumaset Vuzedi\nLV4:\tLocal Port\t"
                              "Lumaset Vuzedi\n");
    }
}

// Four processes adding ports beside two listing them: every run succeeds and every port is
// kept.
TEST_P(XnspoolPortsTest, AddingAndListingAtOnceLoseNothing)
{
    const int adders = 4, perAdder = 3, listers = 2, perLister = 8;
    std::vector<ProgramResult> added(adders * perAdder), listed(listers * perLister);
    std::vector<std::thread> runs;
    for (int a = 0; a < adders; ++a) {
        runs.emplace_back([&, a] {
            for (int i = 0; i < perAdder; ++i) {
                const std::string script = "script" + std::to_string(a);
                ws.write(script, "dialog 101: set 1010 \"W" + std::to_string(a) + "-" +
                                     std::to_string(i) + ":\"; click 1\n");
                added[a * perAdder + i] = ws.xnspool(GetParam(), {"add-port"}, "",
                                                     {{"XN_UI_SCRIPT", ws.path(script)},
                                                      {"QT_QPA_PLATFORM", "offscreen"},
                                                      {"ASAN_OPTIONS", "detect_leaks=0"}});
            }
        });
    }
    for (int l = 0; l < listers; ++l) {
        runs.emplace_back([&, l] {
            for (int i = 0; i < perLister; ++i)
                listed[l * perLister + i] = ws.xnspool(GetParam(), {"ports"});
        });
    }
    for (std::thread& run : runs)
        run.join();
    for (const ProgramResult& run : added) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    for (const ProgramResult& run : listed) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    const ProgramResult last = ws.xnspool(GetParam(), {"ports"});
    for (int a = 0; a < adders; ++a) {
        for (int i = 0; i < perAdder; ++i) {
            const std::string name = "W" + std::to_string(a) + "-" + std::to_string(i) + ":";
            EXPECT_THAT(last.out, HasSubstr(name + "\tLocal Port")) << name;
            std::map<std::string, std::string> values;
            EXPECT_TRUE(ws.portValues(name, values)) << name;
            EXPECT_EQ(values.size(), 4u) << name;
        }
    }
}

// A registry store that is not there is named, and said not to exist, by every command that
// looks for a port; none of them makes the store.
TEST_P(XnspoolPortsTest, MissingStoreIsNamed)
{
    const std::string store = ws.path("nowhere/registry");
    ws.write("doc", "text");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"print", "--port", "LV1:", ws.path("doc")},
          {"configure-port", "LV1:"},
          {"delete-port", "LV1:"},
          {"show-port", "LV1:"}}) {
        const ProgramResult run = ws.xnspool(GetParam(), args, "", {{"XN_REGISTRY", store}});
        EXPECT_EQ(run.exitCode, 1) << args[0];
        EXPECT_EQ(run.err, "xnspool: there is no port \"LV1:\"; the registry store " + store +
                               " does not exist (XN_REGISTRY names the store), so the monitor "
                               "has no port yet (xnspool add-port adds one)\n")
            << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(store));
}

// A port dialog that a script could not end is said with what its last answered box said (or
// that the steps did not end it), not as a missing display; without a script, what would
// answer it. No port is added.
TEST_P(XnspoolPortsTest, DialogAScriptLeftOpenIsSaidWithWhatItsBoxSaid)
{
    ws.addPort("LV1:", {});
    const std::string head = "xnspool: AddPort failed (error 1903): ";
    const struct {
        const char* script;
        std::string said;
    } cases[] = {
        {"dialog 101: set 1010 \"LV1:\"; click 1\nmsgbox *: answer 1\n",
         "Port LV1: already exists. The answer script (XN_UI_SCRIPT) answered that message, and "
         "its steps did not end dialog 101.\n"},
        {"dialog 101: set 1010 \"\"; click 1\nmsgbox *: answer 1\n",
         "'' is an invalid port name. The answer script (XN_UI_SCRIPT) answered that message, "
         "and its steps did not end dialog 101.\n"},
        {"dialog 101: set 1010 \"LV5:\"\n",
         "The steps of the answer script (XN_UI_SCRIPT) for dialog 101 did not end it.\n"},
        {nullptr,
         "The requested operation requires an interactive window station. No one can answer the "
         "monitor's window here: give xnspool a display (DISPLAY) for a person to answer it, or a "
         "script of answers named by XN_UI_SCRIPT (the README shows its lines).\n"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", "offscreen"},
                                                          {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (c.script) {
            ws.write("script", c.script);
            environment["XN_UI_SCRIPT"] = ws.path("script");
        }
        const ProgramResult run = ws.xnspool(GetParam(), {"add-port"}, "", environment);
        EXPECT_EQ(run.exitCode, 1) << c.said;
        EXPECT_EQ(run.err, head + c.said);
    }
    const ProgramResult listed = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(listed.out.find("LV5:"), std::string::npos) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(Builds, XnspoolPortsTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
