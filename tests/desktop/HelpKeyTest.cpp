// The help key in every program's dialogs and sheets, pressed as a user presses it (the script's
// "key ID 112" step): it asks for what the window's Help button asks for, whichever id the button
// has, and does nothing in a window that has no Help. Each program runs as a child process, its
// windows answered by a script and logged.
#include "MonitorWorkspace.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "VirtualDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{

struct HelpRow {
    const char* window;
    const char* program;           // of the build's bin folder
    std::vector<std::string> args; // "PORT" stands for the simulator's port, "DOC" a document
    std::string script;
    const char* pressed;                 // the logged step of the key press
    const char* topic;                   // how the help request ends; null: none is made
    const char* kind = "help html 0 0 "; // how it starts
};

class HelpKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        ws.setConfiguration("InstallPath", ws.path("install"));
        std::filesystem::create_directories(ws.path("install/alice"));
        ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
        ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"}});
        ws.addPort("FAX:", {{"Host", "127.0.0.1"},
                            {"Port", sim.portText()},
                            {"Printer", "p1"},
                            {"Server", "Lumaset Manager"},
                            {"Device", "fax"}});
    }

    // The UI log of the program run with the row's script; also changes its environment
    // further.
    std::vector<std::string> run(const HelpRow& row,
                                 const std::map<std::string, std::optional<std::string>>& also = {})
    {
        ws.write("script", row.script);
        ws.write("log", "");
        ws.write("doc.txt", "a document");
        ProgramRun run;
        run.path = std::string(XN_BINARY_DIR "/") + row.program;
        for (const std::string& arg : row.args)
            run.args.push_back(arg == "PORT"  ? sim.portText()
                               : arg == "DOC" ? ws.path("doc.txt")
                                              : arg);
        // The receiver takes port 25 in a network of its own where it can.
        if (std::string(row.program) == "lunotif" && geteuid() == 0 &&
            access("/usr/bin/unshare", X_OK) == 0) {
            run.args.insert(run.args.begin(), {"-n", run.path});
            run.path = "/usr/bin/unshare";
        }
        run.environment = {
            {"XN_UI_SCRIPT", ws.path("script")},     {"XN_UI_LOG", ws.path("log")},
            {"QT_QPA_PLATFORM", "offscreen"},        {"XN_REGISTRY", ws.path("registry")},
            {"XN_WINDOW_TITLES", ws.path("titles")}, {"XNBASE", ws.dir()},
            {"ASAN_OPTIONS", "detect_leaks=0"}};
        for (const auto& [name, value] : also)
            run.environment[name] = value;
        run.run();
        return ws.lines("log");
    }

    SimulatorProcess sim;
    MonitorWorkspace ws;
};

TEST_F(HelpKeyTest, TheHelpKeyDoesWhatEachWindowsHelpButtonDoes)
{
    const HelpRow rows[] = {
        {"job list: printer selection (Help is 57670)",
         "lujobs",
         {"127.0.0.1", "PORT", "p1"},
         "msgbox 0: answer 1\nframe 128: click 32779; click 57665\ndialog 20000: key 21000 112; "
         "click 2\n",
         "step dialog 20000 key 21000 112",
         "/luselhlp.chm::/dlg_lumselect_queue.htm\""},
        {"job list: settings (no Help)",
         "lujobs",
         {"127.0.0.1", "PORT", "p1"},
         "msgbox 0: answer 1\nframe 128: click 32788; click 57665\nsheet 20002: key 21001 112; "
         "click 2\n",
         "step sheet 20002 key 21001 112",
         nullptr},
        {"port monitor: new port",
         "xnspool",
         {"add-port"},
         "dialog 101: key 1010 112; click 2\n",
         "step dialog 101 key 1010 112",
         "/luselhlp.chm::/dlg_port_name.htm\""},
        {"port monitor: port settings",
         "xnspool",
         {"configure-port", "LV1:"},
         "dialog 102: key 1003 112; click 2\n",
         "step dialog 102 key 1003 112",
         "/luselhlp.chm::/dlg_configure_port.htm\""},
        {"job settings sheet",
         "xnspool",
         {"print", "--port", "LV1:", "--user", "alice", "DOC"},
         "sheet 2000: page 2; key 2020 112; click 2\n",
         "step sheet 2000 key 2020 112",
         "/luselhlp.chm::/dlg_jobsettings.htm\""},
        {"port monitor: fax destination",
         "xnspool",
         {"print", "--port", "FAX:", "--user", "alice", "DOC"},
         "sheet 2000: click 1\ndialog 160: key 1022 112; click 2\n",
         "step dialog 160 key 1022 112",
         "/luselhlp.chm::/dlg_fax.htm\""},
        {"plug-in: fax destination (no Help)",
         "xnprinthost",
         {"print", "127.0.0.1", "PORT", "p1", "1", "DOC"},
         "dialog 160: key 1022 112; click 2\n",
         "step dialog 160 key 1022 112",
         nullptr},
        {"plug-in: e-mail destination (no Help)",
         "xnprinthost",
         {"print", "127.0.0.1", "PORT", "p1", "2", "DOC"},
         "dialog 161: key 1035 112; click 2\n",
         "step dialog 161 key 1035 112",
         nullptr},
        {"DCE login (no Help)",
         "dcelogin",
         {},
         "dialog 102: key 1002 112; click 2\n",
         "step dialog 102 key 1002 112",
         nullptr},
        {"notification receiver",
         "lunotif",
         {},
         "dialog 102: key 1000 112; cancel\nmsgbox 223: answer 6\n",
         "step dialog 102 key 1000 112",
         "/helpto~1.hlp\"",
         "help winhelp 1 17 \""},
    };
    for (const HelpRow& row : rows) {
        SCOPED_TRACE(row.window);
        const std::vector<std::string> log = run(row);
        EXPECT_THAT(log, ::testing::Contains(row.pressed)) << ::testing::PrintToString(log);
        std::vector<std::string> helps;
        for (const std::string& line : log) {
            EXPECT_EQ(line.rfind("unanswered", 0), std::string::npos) << line;
            if (line.rfind("help ", 0) == 0)
                helps.push_back(line);
        }
        if (!row.topic) {
            EXPECT_THAT(helps, ::testing::IsEmpty());
            continue;
        }
        ASSERT_EQ(helps.size(), 1u) << ::testing::PrintToString(log);
        EXPECT_THAT(helps[0], ::testing::StartsWith(row.kind));
        EXPECT_THAT(helps[0], ::testing::EndsWith(row.topic));
    }
}

// On a display, the help viewer is started: it begins with the default signal dispositions,
// whatever the program set up for itself (a file-size limit ends the viewer as it ends any
// program).
TEST_F(HelpKeyTest, TheHelpViewerStartsWithDefaultDispositions)
{
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    // The viewer, found on the path, tells which signals it was started with.
    std::filesystem::create_directories(ws.path("viewer"));
    ws.write("viewer/xdg-open", "#!/bin/sh\ngrep ^SigIgn: /proc/self/status >" +
                                    ws.path("ignored.part") + " && mv " + ws.path("ignored.part") +
                                    " " + ws.path("ignored") + "\n");
    std::filesystem::permissions(ws.path("viewer/xdg-open"), std::filesystem::perms::owner_all);
    const HelpRow row{"port monitor: new port",
                      "xnspool",
                      {"add-port"},
                      "dialog 101: key 1010 112; click 2\n",
                      "step dialog 101 key 1010 112",
                      "/luselhlp.chm::/dlg_port_name.htm\""};
    const char* path = std::getenv("PATH");
    const std::vector<std::string> log =
        run(row, {{"QT_QPA_PLATFORM", "xcb"},
                  {"DISPLAY", display.name()},
                  {"PATH", ws.path("viewer") + ":" + (path ? path : "/usr/bin:/bin")}});
    EXPECT_THAT(log, ::testing::Contains(row.pressed)) << ::testing::PrintToString(log);
    // The viewer runs on its own, after the program may have ended.
    for (int tenths = 0; tenths < 300 && !std::filesystem::exists(ws.path("ignored")); ++tenths)
        usleep(100000);
    const std::string line = ws.read("ignored");
    ASSERT_EQ(line.rfind("SigIgn:\t", 0), 0u) << "the viewer was not started: " << line;
    const unsigned long long ignored = std::stoull(line.substr(8), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << "SIGXFSZ ignored";
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE ignored";
}

} // namespace
