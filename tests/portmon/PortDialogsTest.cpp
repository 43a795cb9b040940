// The port dialogs of both monitor builds as a user meets them through the spooler program:
// xnspool runs as a child process, its dialogs answered by a script ("XN_UI_SCRIPT") and
// logged ("XN_UI_LOG"); the printer search asks the server simulator.
#include "ClosedPort.h"
#include "Desktop.h"
#include "HoldPoint.h"
#include "LpdTestPeer.h"
#include "MonitorWorkspace.h"
#include "PrivateNetwork.h"
#include "SimulatorProcess.h"
#include "StoreFile.h"
#include "UnacceptedPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// Printers of every kind the search tells apart, one the search must skip, and one whose name
// needs quoting in a filter.
const char* const OBJECTS = R"objects(object id-oc-server s1
    1.0.10175.1.3.3.0 = s1
object id-oc-printer laser s1
    1.0.10175.1.3.2.0 = laser
    1.0.10175.1.3.2.2 = "Room 1"
    1.0.10175.1.3.0.1 = "Laser printer"
    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.1
object id-oc-printer fax1 s1
    1.0.10175.1.3.2.0 = fax1
    1.0.10175.1.3.2.2 = "Room 2"
    1.0.10175.1.3.0.1 = "Fax line"
    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.6
object id-oc-printer hidden s1
    1.0.10175.1.3.2.0 = hidden
    1.0.10175.1.3.2.5 = 1.3.57.0.4.3.6.999.9
object id-oc-printer mail s1
    1.0.10175.1.3.2.0 = "we\"ird (mail)"
    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.7
object id-oc-printer odd s1
    1.0.10175.1.3.2.0 = "it's \\ odd"
)objects";

class PortDialogsTest : public ::testing::TestWithParam<std::string>
{
protected:
    // A search of the line-printer port of this machine meets whatever listens there; a
    // network of the tests' own leaves it closed.
    static void SetUpTestSuite() { ownNetwork = enterPrivateNetwork(whyShared); }

    void SetUp() override
    {
        ws.write("objects.txt", OBJECTS);
        ws.write("trace.cfg", "enabled=y\nlog-variables=y\nlog-trace-groups=LUMN\n");
        ws.addPort("LV1:", {{"Host", ""}, {"Port", ""}, {"Printer", ""}, {"Server", ""}});
        ws.setConfiguration("InstallPath", ws.dir());
    }

    // Runs xnspool with the script and answers the log's lines; `hold` stops it at a point,
    // `err` receives what it said.
    std::vector<std::string> run(const std::vector<std::string>& args, const std::string& script,
                                 int expectedExit = 0, const HoldPoint* hold = nullptr,
                                 std::string* err = nullptr)
    {
        ws.write("script", script);
        ws.write("log", "");
        ws.write("trace.log", "");
        std::map<std::string, std::string> environment = {
            {"XN_UI_SCRIPT", ws.path("script")},
            {"XN_UI_LOG", ws.path("log")},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"XNBASE", ws.dir()},
            // The leak checker's own thread tracer crashes now and then at the exit of a
            // windowed spooler; the monitor's leaks are checked in process instead.
            {"ASAN_OPTIONS", "detect_leaks=0"}};
        if (hold)
            environment["XN_HOLD_AT"] = hold->setting();
        ProgramResult result = ws.xnspool(GetParam(), args, "", environment);
        EXPECT_EQ(result.exitCode, expectedExit) << result.err;
        if (err)
            *err = result.err;
        std::vector<std::string> lines = ws.lines("log");
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("unanswered", 0), std::string::npos) << line;
        return lines;
    }

    std::map<std::string, std::string> values(const std::string& port)
    {
        std::map<std::string, std::string> v;
        EXPECT_TRUE(ws.portValues(port, v));
        return v;
    }

    // The port's configuration pointed at the simulator, as a user would type it.
    std::string pointAtSimulator()
    {
        return "choose 1017 0; set 1003 \"127.0.0.1\"; set 1004 \"" + sim.portText() + "\"";
    }

    bool startSimulator() { return sim.start(); }

    MonitorWorkspace ws;
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    static inline bool ownNetwork = false;
    static inline std::string whyShared;
};

TEST_P(PortDialogsTest, AddingAPortChecksItsName)
{
    const std::vector<std::string> log =
        run({"add-port"}, "dialog 101: set 1010 \"\"; click 1; set 1010 \"lv1:\"; click 1; "
                          "set 1010 \"a\\\\b\"; click 1; set 1010 \"LV2:\"; click 1\n"
                          "msgbox 301: answer 1\nmsgbox 302: answer 1\nmsgbox 301: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 301 0x10 \"LumaSet Printer Port\" \"'' is an invalid port "
                              "name.\" answer 1"));
    EXPECT_THAT(log, Contains("msgbox 302 0x10 \"LumaSet Printer Port\" \"Port lv1: already "
                              "exists.\" answer 1"));
    EXPECT_THAT(log, Contains("msgbox 301 0x10 \"LumaSet Printer Port\" \"'a\\\\b' is an invalid "
                              "port name.\" answer 1"));
    EXPECT_THAT(log, Contains("dialog 101 ended 1"));
    // A new port has its four values empty and no "Device".
    EXPECT_EQ(values("LV2:"), (std::map<std::string, std::string>{
                                  {"Host", ""}, {"Port", ""}, {"Printer", ""}, {"Server", ""}}));
    std::map<std::string, std::string> none;
    EXPECT_FALSE(ws.portValues("a\\b", none));
    EXPECT_FALSE(ws.portValues("a", none));

    // Help shows the dialog's topic below the install path; Cancel adds nothing.
    const std::vector<std::string> cancelled =
        run({"add-port"}, "dialog 101: set 1010 \"LV3:\"; click 9; click 2\n", 1);
    EXPECT_THAT(cancelled, Contains("help html 0 0 " + UiQuote(ws.dir() +
                                                             "/luselhlp.chm::/dlg_port_name.htm")));
    EXPECT_FALSE(ws.portValues("LV3:", none)) << "cancelled";

    // The help key asks for the same topic (through the dialog's hook and the message it posts).
    const std::vector<std::string> keyed =
        run({"add-port"}, "dialog 101: key 1010 112; click 2\n", 1);
    EXPECT_EQ(std::count(keyed.begin(), keyed.end(),
                         "help html 0 0 " + UiQuote(ws.dir() + "/luselhlp.chm::/dlg_port_name.htm")),
              1);
}

// The sample store installed beside the programs, its comments and blank lines a user's notes:
// adding a port appends its section and changes nothing else; deleting one takes its section
// and the comment above it.
TEST_P(PortDialogsTest, PortsAddedAndDeletedKeepTheSampleStoresComments)
{
    std::ifstream in(std::string(XN_SOURCE_DIR) + "/portmon/registry.sample", std::ios::binary);
    std::string sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_NE(sample.find("; a port, LV1:"), std::string::npos) << "the sample carries comments";
    for (size_t at; (at = sample.find("$HOME")) != std::string::npos;)
        sample.replace(at, 5, ws.dir());
    ws.write("registry", sample);

    run({"add-port"}, "dialog 101: set 1010 \"LV2:\"; click 1\n");
    const std::string added = "\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Print\\"
                              "Monitors\\Lumaset Vuzedi\\Ports\\LV2:]\n"
                              "\"Host\"=\"\"\n\"Port\"=\"\"\n\"Printer\"=\"\"\n\"Server\"=\"\"\n";
    EXPECT_EQ(ws.read("registry"), sample + added);

    run({"delete-port", "LV1:"}, "");
    // LV1's section goes with the blank line that set LV2's apart.
    EXPECT_EQ(ws.read("registry"),
              sample.substr(0, sample.find("; a port, LV1:")) + added.substr(1));
}

// A store that a new port would make larger than its readers take refuses it, with the reason
// and the real error, and stays as it was: every port is still listed.
TEST_P(PortDialogsTest, AddingAPortToAFullStoreIsRefusedAndLosesNothing)
{
    const size_t start = ws.read("registry").size();
    ws.setConfiguration("Pad", std::string(StoreFileLimit - 60 - start - 9, 'x'));
    const std::string full = ws.read("registry");
    ASSERT_EQ(full.size(), StoreFileLimit - 60);
    std::string err;
    const std::vector<std::string> log =
        run({"add-port"}, "dialog 101: set 1010 \"LV2:\"; click 1\nmsgbox 319: answer 1\n", 1,
            nullptr, &err);
    EXPECT_THAT(log, Contains("msgbox 319 0x10 \"LumaSet Printer Port\" \"Unable to create port "
                              "entry named 'LV2:'.\" answer 1"));
    EXPECT_EQ(err, "xnspool: AddPort failed (error 223): The file size exceeds the limit allowed "
                   "and cannot be saved: the registry store " +
                       ws.path("registry") +
                       ": the change would make it larger than a registry can be (16777216 "
                       "bytes).\n");
    EXPECT_TRUE(ws.read("registry") == full) << "the store stays as it was";
    const ProgramResult listed = ws.xnspool(GetParam(), {"ports"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "LV1:\tLocal Port\tLumaset Vuzedi\n");
}

// A store whose lock or temporary copy cannot be made refuses the new port, and says which file
// and why before the call's error; the store stays as it was.
TEST_P(PortDialogsTest, AddingAPortWhereTheStoresFilesCannotBeMadeSaysWhich)
{
    const std::string store = ws.path("registry");
    const std::string before = ws.read("registry");
    // The lock is taken first for the monitor's list of ports, the copy made for the port.
    const struct {
        const char* name;
        std::string script, problem, failure;
    } cases[] = {
        {"registry.tmp", "msgbox 319: answer 1\n",
         "its temporary copy " + store + ".tmp cannot be made: Is a directory",
         "xnspool: AddPort failed (error 5): Access is denied."},
        {"registry.lock", "msgbox 318: answer 1\n",
         "its lock file " + store + ".lock cannot be taken: it is not a regular file",
         "xnspool: AddPort failed (error 87): The parameter is incorrect."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ws.path("registry.lock"));
        ASSERT_TRUE(std::filesystem::create_directory(ws.path(c.name)));
        std::string err;
        run({"add-port"}, "dialog 101: set 1010 \"LV2:\"; click 1\n" + c.script, 1, nullptr, &err);
        EXPECT_EQ(err, "xnspool: the registry store " + store + " cannot be used: " + c.problem +
                           "; it is left unchanged\n" + c.failure + "\n");
        EXPECT_TRUE(ws.read("registry") == before) << "the store stays as it was";
        std::filesystem::remove_all(ws.path(c.name));
    }
}

// A port of the same name made by another process while the name is checked, or after, keeps
// its values: the dialog's check sees it, or the new port is refused when it is made.
TEST_P(PortDialogsTest, APortMadeMeanwhileKeepsItsValues)
{
    const struct {
        const char* point;
        const char* script;
        int exitCode;
        std::string dialogEnd, err;
    } cases[] = {
        // Made between the check's sizing and its filling: the check sees it.
        {"enumports.sized",
         "dialog 101: set 1010 \"LV2:\"; click 1; click 2\nmsgbox 302: answer 1\n", 1,
         "dialog 101 ended 2",
         "xnspool: AddPort failed (error 1223): The operation was canceled by the user.\n"},
        // Made after the check: the port is not made over it.
        {"addport.named", "dialog 101: set 1010 \"LV2:\"; click 1\nmsgbox 302: answer 1\n", 1,
         "dialog 101 ended 1",
         "xnspool: AddPort failed (error 183): Cannot create a file when that file already "
         "exists.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        ws.write("registry", "");
        ws.setConfiguration("SpoolDir", ws.spoolDir());
        ws.addPort("LV1:", {});
        HoldPoint hold(c.point);
        std::vector<std::string> log;
        std::string err;
        std::thread adding([&] {
            log = run({"add-port"}, c.script, c.exitCode, &hold, &err);
            hold.ended();
        });
        const std::string reached = hold.reached();
        ws.addPort("lv2:", {{"Host", "h2"}, {"Port", "515"}, {"Printer", "p2"}});
        hold.release();
        adding.join();
        EXPECT_EQ(reached, c.point);
        EXPECT_THAT(log, Contains("msgbox 302 0x10 \"LumaSet Printer Port\" \"Port LV2: already "
                                  "exists.\" answer 1"));
        EXPECT_THAT(log, Contains(c.dialogEnd));
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(values("LV2:"), (std::map<std::string, std::string>{
                                      {"Host", "h2"}, {"Port", "515"}, {"Printer", "p2"}}));
    }
}

TEST_P(PortDialogsTest, ServerTypeAndPortAreChecked)
{
    // Choosing the type puts its default port into an empty port field, never over a typed one.
    std::vector<std::string> log = run({"configure-port", "LV1:"},
                                       "dialog 102: choose 1017 0; state; click 9; click 2\n");
    EXPECT_THAT(log, Contains("state 102 1004 edit enabled \"6874\""));
    EXPECT_THAT(log, Contains("help html 0 0 " +
                              UiQuote(ws.dir() + "/luselhlp.chm::/dlg_configure_port.htm")));
    // The dialog comes to the front when it starts; the help key does what Help does.
    log = run({"configure-port", "LV1:"}, "dialog 102: key 1003 112; click 2\n");
    EXPECT_THAT(log, Contains("foreground \"LumaSet Printer Port Configuration\""));
    EXPECT_THAT(log, Contains("help html 0 0 " +
                              UiQuote(ws.dir() + "/luselhlp.chm::/dlg_configure_port.htm")));
    log = run({"configure-port", "LV1:"},
              "dialog 102: set 1004 \"515\"; choose 1017 0; state; click 2\n");
    EXPECT_THAT(log, Contains("state 102 1004 edit enabled \"515\""));

    // A port that is not a number, or not one of a TCP port, keeps the dialog open.
    log = run({"configure-port", "LV1:"},
              "dialog 102: choose 1017 0; set 1003 \"h\"; set 1004 \"80a\"; set 1016 \"p\"; "
              "click 1; set 1004 \"70000\"; click 1; set 1004 \"\"; click 1; set 1004 \"80\"; "
              "set 1003 \"\"; click 1; click 2\n"
              "msgbox 340: answer 1\nmsgbox 340: answer 1\nmsgbox 325: answer 1\n"
              "msgbox 324: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 340 0x41010 \"Lumaset Vuzedi\" \"The value entered in the "
                              "Host Port field is not a valid integer.\" answer 1"));
    EXPECT_THAT(log, Contains("dialog 102 ended 2"));
    EXPECT_EQ(values("LV1:")["Port"], "") << "nothing stored";
}

TEST_P(PortDialogsTest, SearchListsThePrintersAndTheChosenKindIsStored)
{
    ASSERT_TRUE(startSimulator());
    std::vector<std::string> log =
        run({"configure-port", "LV1:"},
            "dialog 102: " + pointAtSimulator() + "; click 1002; state; select 1001 1; click 1\n");
    EXPECT_THAT(log, Contains("state 102 1001 list enabled rows 4 selected -1 \"\""));
    // Each printer found with its icon; the one the search skips is not among them.
    const std::string trace = ws.read("trace.log");
    for (const char* row : {"printer: laser", "icon: 130", "printer: fax1", "icon: 162",
                            "printer: we\"ird (mail)", "icon: 163"})
        EXPECT_THAT(trace, HasSubstr(row));
    EXPECT_THAT(trace, ::testing::Not(HasSubstr("printer: hidden")));

    EXPECT_EQ(values("LV1:"), (std::map<std::string, std::string>{{"Host", "127.0.0.1"},
                                                                   {"Port", sim.portText()},
                                                                   {"Printer", "fax1"},
                                                                   {"Server", "Lumaset Manager"},
                                                                   {"Device", "fax"}}));
}

TEST_P(PortDialogsTest, TypedPrinterIsVerifiedBareOrWithItsNameQuoted)
{
    ASSERT_TRUE(startSimulator());
    // The filter line of the last find the server received.
    auto lastFilter = [&] {
        std::string filter;
        for (const auto& [code, text] : sim.requests()) {
            const std::size_t at = text.find("\nzf");
            if (code == 7 && at != std::string::npos)
                filter = text.substr(at + 3, text.find('\n', at + 1) - at - 3);
        }
        return filter;
    };
    // A plain name goes bare, byte for byte.
    run({"configure-port", "LV1:"},
        "dialog 102: " + pointAtSimulator() + "; set 1016 \"fax1\"; click 1\n");
    EXPECT_EQ(values("LV1:")["Printer"], "fax1");
    EXPECT_EQ(lastFilter(), "((1.3.57.0.4.3.3.2.119==*) && (1.0.10175.1.3.2.0==fax1))");

    // A name holding quotes and parentheses finds exactly its printer.
    run({"configure-port", "LV1:"},
        "dialog 102: set 1016 \"we\\\"ird (mail)\"; click 1\n");
    EXPECT_EQ(values("LV1:")["Printer"], "we\"ird (mail)");
    EXPECT_EQ(values("LV1:")["Device"], "email");
    EXPECT_EQ(lastFilter(),
              "((1.3.57.0.4.3.3.2.119==*) && (1.0.10175.1.3.2.0=='we\"ird (mail)'))");

    // A name that would widen the filter if it were not quoted finds nothing; the field keeps
    // what the user typed, and only Refresh empties it.
    const std::string widening = "laser') || (1.0.10175.1.3.2.0==*) || ('";
    std::vector<std::string> log =
        run({"configure-port", "LV1:"},
            "dialog 102: set 1016 " + UiQuote(widening) + "; click 1; state; click 1002; state; "
            "click 2\nmsgbox 0: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 0 0x41010 \"Lumaset Vuzedi\" \"Printer not found\" answer 1"));
    EXPECT_THAT(log, Contains("state 102 1016 edit enabled " + UiQuote(widening)));
    EXPECT_THAT(log, Contains("state 102 1016 edit disabled \"\""));
    EXPECT_EQ(values("LV1:")["Printer"], "we\"ird (mail)") << "nothing stored";

    // Apostrophes and backslashes reach the server whole as well.
    run({"configure-port", "LV1:"}, "dialog 102: set 1016 \"it's \\\\ odd\"; click 1\n");
    EXPECT_EQ(values("LV1:")["Printer"], "it's \\ odd");
}

TEST_P(PortDialogsTest, ServersThatCannotBeSearched)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    const std::string port = std::to_string(closedPort());
    ws.addPort("LV1:", {{"Host", "127.0.0.1"}, {"Port", port}, {"Server", "Lumaset Manager"}});
    std::vector<std::string> log =
        run({"configure-port", "LV1:"},
            "dialog 102: click 1002; click 2\nmsgbox *: answer 1\n");
    // The Windows NT build asks whether the server answers first.
    const std::string expected = GetParam() == "nt" ? "msgbox 217 " : "msgbox 335 ";
    EXPECT_THAT(log, Contains(::testing::StartsWith(expected)));

    ws.addPort("LV1:", {{"Server", "Veskor Print Server"}, {"Port", "515"}});
    log = run({"configure-port", "LV1:"}, "dialog 102: click 1002; click 2\nmsgbox 328: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 328 0x41010 \"Lumaset Vuzedi\" \"Unable to establish "
                              "connection with print server running on host 127.0.0.1, port "
                              "515.\" answer 1"));

    // A network printer's queue is typed, not searched.
    ws.addPort("LV1:", {{"Server", "Network Printer"}, {"Port", "515"}});
    log = run({"configure-port", "LV1:"}, "dialog 102: state; set 1016 \"lp0\"; click 1\n");
    EXPECT_THAT(log, Contains("state 102 1001 list disabled rows 0 selected -1 \"\""));
    EXPECT_THAT(log, Contains("state 102 1002 button disabled \"Re&fresh\""));
    EXPECT_THAT(log, Contains("state 102 1020 static enabled \"Enter the name of the network "
                              "printer queue in the Printer Name field\""));
    EXPECT_EQ(values("LV1:")["Printer"], "lp0");
    EXPECT_EQ(values("LV1:")["Server"], "Network Printer");
}

// A daemon or server that never takes the connection ends the search after "SELECTTIMEOUT",
// and the message says whose connection it was and how long it was waited for.
TEST_P(PortDialogsTest, ASearchThatRunsOutOfTimeSaysWhoAndHowLong)
{
    const UnacceptedPort silent;
    ASSERT_NE(silent.port(), 0);
    const std::string port = std::to_string(silent.port());
    ws.setEnv("SELECTTIMEOUT", "2");
    ws.addPort("LV1:",
               {{"Host", "127.0.0.1"}, {"Port", port}, {"Server", "Veskor Print Server"}});
    std::vector<std::string> log =
        run({"configure-port", "LV1:"}, "dialog 102: click 1002; click 2\nmsgbox 328: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 328 0x41010 \"Lumaset Vuzedi\" \"Unable to establish "
                              "connection with print server running on host 127.0.0.1, port " +
                              port + ". The line-printer daemon at 127.0.0.1:" + port +
                              " did not accept the connection within 2 seconds: no queues are "
                              "listed.\" answer 1"));

    if (GetParam() != "nt")
        return; // only the Windows NT build asks a print server whether it answers
    ws.addPort("LV1:", {{"Server", "Lumaset Manager"}});
    log = run({"configure-port", "LV1:"}, "dialog 102: click 1002; click 2\nmsgbox 217: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 217 0x41010 \"Lumaset Vuzedi\" \"Cannot connect to or send "
                              "to 127.0.0.1:" +
                              port + ". It did not answer within 2 seconds.\" answer 1"));
}

TEST_P(PortDialogsTest, VeskorServerListsItsQueues)
{
    // The daemon answers the long queue state of every queue with three lines a printer.
    LpdTestPeer daemon(
        [](LpdTestPeer& p, int) {
            p.expect("\x04\n", "long queue state");
            p.send("laser\nRoom 1\nLaser printer\nQEV100E queue list follows\nink\nRoom 2\nInk "
                   "jet\n");
            p.closeConnection();
        },
        2);
    ws.addPort("LV1:", {{"Host", "127.0.0.1"},
                        {"Port", std::to_string(daemon.port())},
                        {"Server", "Veskor Print Server"}});
    const std::vector<std::string> log = run(
        {"configure-port", "LV1:"}, "dialog 102: click 1002; state; select 1001 1; click 1\n");
    EXPECT_THAT(log, Contains("state 102 1001 list enabled rows 2 selected -1 \"\""));
    EXPECT_THAT(daemon.finish(), ::testing::IsEmpty());
    const std::map<std::string, std::string> stored = values("LV1:");
    EXPECT_EQ(stored.at("Printer"), "ink");
    EXPECT_EQ(stored.at("Device"), "printer");
    EXPECT_EQ(stored.at("Server"), "Veskor Print Server");
}

TEST_P(PortDialogsTest, RefusedConfigurationsKeepTheDialogAndStoreNothing)
{
    struct Case {
        const char* name;
        const char* steps;
        int message;
    };
    const Case cases[] = {
        {"OK without a server type", "set 1003 \"h\"; set 1004 \"515\"; click 1", 341},
        {"OK without a printer", "choose 1017 0; set 1003 \"h\"; click 1", 327},
        {"Refresh without a server type", "set 1003 \"h\"; click 1002", 341},
        {"Refresh without a host", "choose 1017 0; click 1002", 324},
        {"Refresh without a port", "choose 1017 0; set 1003 \"h\"; set 1004 \"\"; click 1002", 325},
        {"Refresh with a port that is no number",
         "choose 1017 0; set 1003 \"h\"; set 1004 \"x1\"; click 1002", 340},
    };
    const std::map<std::string, std::string> empty = {
        {"Host", ""}, {"Port", ""}, {"Printer", ""}, {"Server", ""}};
    for (const Case& c : cases) {
        const std::string message = std::to_string(c.message);
        const std::vector<std::string> log =
            run({"configure-port", "LV1:"}, std::string("dialog 102: ") + c.steps +
                                                "; click 2\nmsgbox " + message + ": answer 1\n");
        EXPECT_THAT(log, Contains(::testing::StartsWith("msgbox " + message + " "))) << c.name;
        EXPECT_THAT(log, Contains("dialog 102 ended 2")) << c.name;
        EXPECT_EQ(values("LV1:"), empty) << c.name;
    }

    // A store that cannot be written: the user is told and the dialog stays.
    ws.addPort("LV1:", {{"Server", "Network Printer"}, {"Port", "515"}});
    // The lock file taken by a directory of its name.
    std::filesystem::remove(ws.path("registry.lock"));
    std::filesystem::create_directory(ws.path("registry.lock"));
    const std::vector<std::string> log =
        run({"configure-port", "LV1:"}, "dialog 102: set 1003 \"h\"; set 1016 \"lp0\"; click 1; "
                                        "click 2\nmsgbox 316: answer 1\n");
    std::filesystem::remove(ws.path("registry.lock"));
    EXPECT_THAT(log, Contains(AllOf(::testing::StartsWith("msgbox 316 "), HasSubstr("'LV1:.'"))));
    EXPECT_THAT(log, Contains("dialog 102 ended 2"));
    EXPECT_EQ(values("LV1:")["Printer"], "");
}

INSTANTIATE_TEST_SUITE_P(Builds, PortDialogsTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
