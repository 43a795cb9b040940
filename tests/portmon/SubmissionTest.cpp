// Printing through a port as a user does: xnspool loads a monitor build and prints a file, the
// monitor submits the spooled job to the server simulator (or refuses, or keeps it), its
// dialogs answered by a script ("XN_UI_SCRIPT") and logged ("XN_UI_LOG").
#include "ClosedPort.h"
#include "Desktop.h"
#include "MonitorWorkspace.h"
#include "PrivateNetwork.h"
#include "ProgramRun.h"
#include "SimulatorProcess.h"
#include "Socket.h"
#include "Str.h"
#include "TakenPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const char* const OBJECTS = R"objects(object id-oc-server s1
    1.0.10175.1.3.3.0 = s1
object id-oc-printer p1 s1
    1.0.10175.1.3.2.0 = p1
object id-oc-printer fax1 s1
    1.0.10175.1.3.2.0 = fax1
    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.6
object id-oc-printer mail1 s1
    1.0.10175.1.3.2.0 = mail1
    1.3.57.0.4.3.3.2.3 = 1.3.57.0.4.1.6.529.7
)objects";

const char* const DOCUMENT = "Quarterly figures\n";

std::string localHost()
{
    Str name;
    Socket::getHostName(name);
    return name.ptr();
}

class SubmissionTest : public ::testing::TestWithParam<std::string>
{
protected:
    // Whether the notification receiver seems to listen depends on port 25 of the machine;
    // a network of the tests' own leaves it free.
    static void SetUpTestSuite() { ownNetwork = enterPrivateNetwork(whyShared); }

    void SetUp() override
    {
        ws.write("objects.txt", OBJECTS);
        ws.write("doc.txt", DOCUMENT);
        ws.setConfiguration("InstallPath", ws.path("install"));
        std::filesystem::create_directories(ws.path("install/alice"));
        ASSERT_TRUE(sim.start());
        setPort({});
    }

    // LV1: at the simulator's printer p1, with values changed or added.
    void setPort(const std::map<std::string, std::string>& changes)
    {
        std::map<std::string, std::string> values = {{"Host", "127.0.0.1"},
                                                     {"Port", sim.portText()},
                                                     {"Printer", "p1"},
                                                     {"Server", "Lumaset Manager"}};
        for (const auto& [name, value] : changes)
            values[name] = value;
        ws.addPort("LV1:", values);
    }

    // Prints doc.txt through LV1: as user; the log of the windows shown.
    std::vector<std::string> print(const std::string& script, int expectedExit = 0,
                                   std::map<std::string, std::string> environment = {})
    {
        ws.write("script", script);
        ws.write("log", "");
        environment.insert({{"XN_UI_SCRIPT", ws.path("script")},
                            {"XN_UI_LOG", ws.path("log")},
                            {"XN_SPOOLSS_LOG", ws.path("spoolss.log")},
                            {"XNBASE", ws.dir()},
                            // The leak checker's thread tracer crashes now and then at the exit
                            // of a windowed spooler.
                            {"ASAN_OPTIONS", "detect_leaks=0"}});
        result = ws.xnspool(GetParam(),
                            {"print", "--port", "LV1:", "--user", user, ws.path("doc.txt")}, "",
                            environment);
        EXPECT_EQ(result.exitCode, expectedExit) << result.err;
        std::vector<std::string> lines = ws.lines("log");
        for (const std::string& line : lines)
            EXPECT_THAT(line, Not(StartsWith("unanswered"))) << "a window nobody answered";
        return lines;
    }

    // The texts of the print requests the simulator received, in order.
    std::vector<std::string> printRequests() const
    {
        std::vector<std::string> texts;
        const std::regex request("request [0-9]+ command=10 .* file=([0-9]+\\.request)");
        for (const std::string& line : sim.log()) {
            std::smatch match;
            if (std::regex_match(line, match, request))
                texts.push_back(sim.readRecord(match[1]));
        }
        return texts;
    }

    // The contents of the files uploaded to the simulator, in order, by the name asked for.
    std::vector<std::pair<std::string, std::string>> uploads() const
    {
        std::vector<std::pair<std::string, std::string>> files;
        const std::regex upload("upload [0-9]+ kind=file name=(.*) length=[0-9]+ file=(.*)");
        for (const std::string& line : sim.log()) {
            std::smatch match;
            if (std::regex_match(line, match, upload))
                files.emplace_back(match[1], sim.readRecord(match[2]));
        }
        return files;
    }

    std::string settings() const { return ws.read("install/alice/Vuzedi.ini"); }

    // Prints file (doc.txt when empty) through LV1: where no person can see a window: no
    // display, no offscreen platform asked for, no script.
    void printUnseen(const std::string& file = "")
    {
        ProgramRun run;
        run.path = XN_BINARY_DIR "/xnspool";
        run.args = {"--build", GetParam(), "print", "--port", "LV1:", "--user", user,
                    file.empty() ? ws.path("doc.txt") : file};
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XN_UI_SCRIPT", "XN_UI_LOG"})
            run.environment[name] = std::nullopt;
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.environment["XNBASE"] = ws.dir();
        run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        result = run.run();
    }

    // The spooler program's line for the job: printed through LV1:, not printed for why, its
    // spool file kept (named in the line).
    std::string keptLine(const std::string& why) const
    {
        const std::string kept = ws.spoolDir() + "/" + keptFileOf(result.err);
        return "xnspool: job 1 \"" + ws.path("doc.txt") + "\" of printer LV1: was not printed: " +
               why + " Its spool file " + kept +
               " is kept: print it again with \"xnspool print --port LV1: " + kept +
               "\", then delete it\n";
    }

    // The name of the spool file that a line of the spooler program names as kept.
    std::string keptFileOf(const std::string& err) const
    {
        const std::string start = "Its spool file " + ws.spoolDir() + "/";
        const size_t at = err.find(start);
        if (at == std::string::npos)
            return "";
        const size_t from = at + start.size();
        return err.substr(from, err.find(' ', from) - from);
    }

    MonitorWorkspace ws;
    SimulatorProcess sim{{"--objects", ws.path("objects.txt")}};
    ProgramResult result;
    std::string user = "alice";
    static inline bool ownNetwork = false;
    static inline std::string whyShared;
};

TEST_P(SubmissionTest, FirstJobOfAUserIsSentWithoutADialog)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    const std::vector<std::string> log = print("");
    EXPECT_THAT(log, IsEmpty()) << "no window on a user's first job";
    EXPECT_EQ(settings(), "\n[Submission Window]\nSuppress=1\n[LUM Queue]\nShowAllUsersJobs=0\n");

    const std::vector<std::string> requests = printRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string user = "\"alice@" + localHost() + "\"";
    // The job's attributes in their order, then the spool file as its one document.
    const std::regex job("zx1\\.0\\.10175\\.1\\.3\\.1\\.43 = +\"p1\"\n"
                         "zx1\\.0\\.10175\\.1\\.3\\.1\\.1 = +\"" +
                         std::regex_replace(ws.path("doc.txt"), std::regex("[.]"), "\\.") +
                         "\"\n"
                         "zx1\\.0\\.10175\\.1\\.3\\.1\\.2 = +" + user + "\n" +
                         "zx1\\.0\\.10175\\.1\\.3\\.1\\.3 = +" + user + "\n" +
                         "zx1\\.0\\.10175\\.1\\.3\\.0\\.10 = +\"\\{1\\.3\\.57\\.0\\.4\\.3\\.3\\.999\\.12="
                         "1\\.0\\.10175\\.1\\.6\\.2\\.0\\}\"\n"
                         "zx1\\.0\\.10175\\.1\\.3\\.1\\.85 = +\"1\\.0\\.10175\\.1\\.6\\.22\\.0\"\n"
                         "zO(.*\\.SPL)\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(requests[0], match, job)) << requests[0];
    EXPECT_THAT(requests[0], HasSubstr("zI" + user + "\n"));
    EXPECT_EQ(uploads(), (std::vector<std::pair<std::string, std::string>>{
                             {match[1].str(), DOCUMENT}}));
    EXPECT_THAT(ws.spoolFiles(), IsEmpty()) << "the spool file goes once the job is sent";
    EXPECT_EQ(ws.read("spoolss.log"), "RevertToPrinterSelf\nImpersonatePrinterClient client\n");

    // With "XNNOTIFY" set (to anything) the job asks for no notification.
    print("", 0, {{"XNNOTIFY", ""}});
    ASSERT_EQ(printRequests().size(), 2u);
    EXPECT_THAT(printRequests()[1], Not(HasSubstr("1.0.10175.1.3.0.10")));
    EXPECT_THAT(printRequests()[1], HasSubstr("zx1.0.10175.1.3.1.43 =  \"p1\""));
}

TEST_P(SubmissionTest, JobSettingsChosenInTheDialogAreSent)
{
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    ws.write("extra.att", "1.0.10175.1.3.1.20 = a\n1.0.10175.1.3.1.21 = b\n");
    // Another submission's attribute file is never touched.
    ws.write("spool/temp.att", "another port's");

    // Priority left at 50, the dialog not to be shown again.
    std::vector<std::string> log =
        print("sheet 2000: set 2017 \"Quarterly\"; check 2051 1; click 1\n");
    EXPECT_THAT(log, Contains("sheet 2000 shown \"Job Settings\""));
    EXPECT_THAT(settings(), HasSubstr("Suppress=1"));
    std::vector<std::string> requests = printRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0], HasSubstr("zx1.0.10175.1.3.1.1 =  \"Quarterly\"\n"));
    EXPECT_THAT(requests[0], Not(HasSubstr("1.0.10175.1.3.1.35")));
    EXPECT_THAT(requests[0], Not(HasSubstr("1.3.57.0.4.3.3.999.10")));

    // Priority, hold, messages and attributes.
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    log = print("sheet 2000: page 1; set 2014 \"70\"; check 2015 1; page 2; set 2020 \"Call me\"; "
                "page 3; set 2024 \"" +
                ws.path("extra.att") + "\"; set 2025 \"1.0.10175.1.3.1.22 = c\"; set 2026 \"misc\"; "
                "click 1\n");
    requests = printRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const char* line : {"zx1.0.10175.1.3.1.35 =  \"70\"\n",
                             "zx1.0.10175.1.3.1.32 =  \"1.3.57.0.4.3.6.999.6\"\n",
                             "zx1.0.10175.1.3.1.4 =  \"Call me\"\n",
                             "zx1.3.57.0.4.3.3.15.0 =  \"misc\"\n"})
        EXPECT_THAT(requests[1], HasSubstr(line));
    EXPECT_THAT(settings(), HasSubstr("Suppress=0")) << "not asked to suppress this time";
    // The attribute file: the lines of the user's file and the extra text, in a file of this
    // submission's own, which goes with it.
    const auto files = uploads();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_THAT(files[2].first, AllOf(StartsWith(ws.spoolDir() + "/temp-"), ::testing::EndsWith(".att")));
    EXPECT_EQ(files[2].second,
              "1.0.10175.1.3.1.20 = a\n1.0.10175.1.3.1.21 = b\n1.0.10175.1.3.1.22 = c");
    EXPECT_THAT(requests[1], HasSubstr("zx1.3.57.0.4.3.3.999.10 =  \"" + files[2].first + "\""));
    EXPECT_EQ(ws.spoolFiles(), std::vector<std::string>{"temp.att"});
    EXPECT_EQ(ws.read("spool/temp.att"), "another port's");
}

// What the job's line says would answer a window nobody could.
const std::string NOBODY_TO_ANSWER =
    " No one can answer the monitor's window here: give xnspool a display (DISPLAY) for a person "
    "to answer it, or a script of answers named by XN_UI_SCRIPT (the README shows its lines).";

TEST_P(SubmissionTest, DialogsNobodyCanSeeKeepTheJob)
{
    // The job settings sheet where nobody can see it is no one's Cancel: the job stays.
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    printUnseen();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, keptLine("EndDocPort failed (error 1903): The job settings dialog "
                                   "cannot be shown: nobody can see it." +
                                   NOBODY_TO_ANSWER));
    EXPECT_THAT(printRequests(), IsEmpty());
    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), DOCUMENT);

    // The fax destination likewise, for a user whose settings dialog is suppressed.
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=1\n");
    setPort({{"Printer", "fax1"}, {"Device", "fax"}});
    std::filesystem::remove(ws.spoolDir() + "/" + ws.spoolFiles()[0]);
    printUnseen();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, keptLine("EndDocPort failed (error 1903): The fax destination dialog "
                                   "cannot be shown: nobody can see it." +
                                   NOBODY_TO_ANSWER));
    EXPECT_THAT(printRequests(), IsEmpty());
    EXPECT_EQ(ws.spoolFiles().size(), 1u);
}

TEST_P(SubmissionTest, RefusalNobodySawKeepsTheJobAndIsWrittenOut)
{
    setPort({{"Printer", "p9"}});
    const std::string refusal = "The following error ocurred during job submission: 5010-002 "
                                "Printer p9 not found. Report this error to your system "
                                "administrator.";
    // The refusal nobody saw is said once, in the job's line; the job stays.
    printUnseen();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, keptLine("EndDocPort failed (error 58): " + refusal));
    EXPECT_EQ(printRequests().size(), 1u) << "the server was asked and said no";
    ASSERT_EQ(ws.spoolFiles().size(), 1u);

    // A person who read the refusal saw the job go.
    std::filesystem::remove(ws.spoolDir() + "/" + ws.spoolFiles()[0]);
    const std::vector<std::string> log = print("msgbox 329: answer 1\n", 1);
    EXPECT_THAT(log, Contains(AllOf(StartsWith("msgbox 329 "), HasSubstr("5010-002"))));
    EXPECT_EQ(result.err, "xnspool: job 1 \"" + ws.path("doc.txt") +
                              "\" of printer LV1: was not printed: EndDocPort failed (error 58): " +
                              refusal + "\n");
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

TEST_P(SubmissionTest, InputThatCannotBeReadSendsNothing)
{
    // A folder opens but cannot be read: the spooler cancels the job, the monitor sends none.
    std::filesystem::create_directory(ws.path("folder"));
    printUnseen(ws.path("folder"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "xnspool: job 1 \"" + ws.path("folder") +
                              "\" of printer LV1: was not printed: " + ws.path("folder") +
                              " cannot be read: Is a directory\n");
    EXPECT_THAT(printRequests(), IsEmpty()) << "no empty job at the server";
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

TEST_P(SubmissionTest, CancelledDialogDropsTheJob)
{
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    // The user's Cancel drops the job; the spooler program says it was not printed.
    print("sheet 2000: click 2\n", 1);
    EXPECT_THAT(printRequests(), IsEmpty());
    EXPECT_THAT(ws.spoolFiles(), IsEmpty()) << "the user chose to drop it";
    EXPECT_THAT(result.err, HasSubstr("\" of printer LV1: was not printed: The job was cancelled "
                                      "in the job settings dialog.\n"));
    EXPECT_THAT(result.err, Not(HasSubstr("EndDocPort failed")));

    // Without an install path no settings are kept: as on a first job the dialog is not shown
    // (so it cannot be cancelled), and the job goes.
    ws.setConfiguration("InstallPath", "");
    user = "bob";
    const std::vector<std::string> log = print("sheet 2000: click 2\n");
    EXPECT_THAT(log, IsEmpty());
    EXPECT_THAT(result.err, HasSubstr("cannot be kept without \"InstallPath\""));
    EXPECT_EQ(printRequests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(ws.path("install/bob")));
}

TEST_P(SubmissionTest, ScheduleChosenInTheDialogIsSent)
{
    // The start and end go with the job only when their boxes are on; the duration and the
    // second message whenever given.
    struct Case {
        bool start, end;
        const char* more; // further steps on the schedule and messages pages
        bool duration, message2;
    };
    const Case cases[] = {
        {true, false, "", false, false},
        {false, true, "", false, false},
        {true, true, "choose 2044 0; click 2049; page 2; set 2021 \"Second\"; ", true, true},
        {false, false, "choose 2044 0; click 2049; ", true, false},
    };
    const std::regex time("\"[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{2}/[0-9]{2}/[0-9]{2}\"\n");
    auto holds = [](const std::string& request, const std::string& name, const std::regex& value) {
        const std::string key = "zx" + name + " = ";
        const size_t at = request.find(key);
        if (at == std::string::npos)
            return false;
        const size_t from = request.find_first_not_of(' ', at + key.size());
        return std::regex_search(request.substr(from), value,
                                 std::regex_constants::match_continuous);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("start ") + (c.start ? "on" : "off") + ", end " +
                     (c.end ? "on" : "off") + ", " + c.more);
        ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
        print(std::string("sheet 2000: page 1; check 2040 ") + (c.start ? "1" : "0") +
              "; check 2041 " + (c.end ? "1" : "0") + "; " + c.more + "click 1\n");
        const std::vector<std::string> requests = printRequests();
        ASSERT_FALSE(requests.empty());
        const std::string& request = requests.back();
        EXPECT_EQ(holds(request, "1.0.10175.1.3.1.34", time), c.start) << request;
        EXPECT_EQ(request.find("1.0.10175.1.3.1.34") != std::string::npos, c.start);
        EXPECT_EQ(holds(request, "1.0.10175.1.3.1.37", time), c.end) << request;
        EXPECT_EQ(request.find("1.0.10175.1.3.1.37") != std::string::npos, c.end);
        EXPECT_EQ(holds(request, "1.0.10175.1.3.1.38", std::regex("\"1:00\"\n")), c.duration)
            << request;
        EXPECT_EQ(request.find("1.0.10175.1.3.1.38") != std::string::npos, c.duration);
        EXPECT_EQ(holds(request, "1.0.10175.1.3.1.39", std::regex("\"Second\"\n")), c.message2)
            << request;
    }
}

TEST_P(SubmissionTest, OwnerNamesThatAreNoFolderNameKeepNoSettings)
{
    // A name that would climb out of the install path or split into folders gets no
    // "Vuzedi.ini" anywhere: the job settings dialog is shown and the job is sent.
    ws.setConfiguration("InstallPath", ws.path("deep/er/install"));
    std::filesystem::create_directories(ws.path("deep/er/install"));
    for (const char* owner : {"../../escaped", "..", ".", "a/b", "../install/carol"}) {
        user = owner;
        const size_t before = printRequests().size();
        const std::vector<std::string> log = print("sheet 2000: click 1\n");
        EXPECT_THAT(log, Contains("sheet 2000 shown \"Job Settings\"")) << owner;
        EXPECT_EQ(printRequests().size(), before + 1) << owner;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(ws.dir()))
            EXPECT_NE(entry.path().filename(), "Vuzedi.ini") << owner << ": " << entry.path();
    }
}

// The notification receiver on this machine listens on port 25: a private network lets the
// test take that port.
class NotificationTest : public SubmissionTest
{
protected:
    static void SetUpTestSuite() { isolated = enterPrivateNetwork(why); }
    void SetUp() override
    {
        if (!isolated)
            GTEST_SKIP() << why;
        SubmissionTest::SetUp();
    }
    static inline bool isolated = false;
    static inline std::string why;
};

TEST_P(NotificationTest, ListeningReceiverIsNamedInTheRequest)
{
    TakenPort receiver(25);
    ASSERT_TRUE(receiver.taken());
    Str address;
    Socket::getHostAddr(address);
    const std::string bracketed = std::string("[") + address.ptr() + "]";
    print("");
    // Someone whose name holds a blank is reached at the machine's address alone.
    user = "Alice Smith";
    print("");
    const std::vector<std::string> requests = printRequests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string request = "1.0.10175.1.3.0.10 =  \"{1.3.57.0.4.3.3.999.12="
                                "1.0.10175.1.6.80.5 1.3.57.0.4.3.3.999.14=";
    EXPECT_THAT(requests[0], HasSubstr(request + "alice@" + bracketed + "}\""));
    EXPECT_THAT(requests[1], HasSubstr(request + "@" + bracketed + "}\""));
    // The receiver found is the answer the check asked for, no error of the user's log.
    EXPECT_EQ(ws.read("error.log"), "");
}

// What each server message makes of the job: its box, and whether the job is tried again.
struct ServerMessageCase {
    const char* message;
    unsigned box;
    bool retried;
};

class ServerMessageTest : public SubmissionTest
{
};

TEST_P(ServerMessageTest, ServerMessagesEndTheJobOrTryAgain)
{
    const ServerMessageCase cases[] = {
        {"5010-612 No DCE credentials.", 344, false},
        {"5010-146 Printer busy.", 329, true},
        {"5010-625 Try later.", 329, true},
        {"5010-270 Spool area full.", 329, true},
        {"5010-999 Something else.", 329, false},
    };
    for (const ServerMessageCase& c : cases) {
        SCOPED_TRACE(c.message);
        // The server refuses every attempt named "first".
        sim.setScript(std::string("rule contains \"first\"\nerr ") + c.message + "\\n\n");
        ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
        const std::size_t before = printRequests().size();
        std::string script = "sheet 2000: set 2017 \"first\"; page 1; check 2015 1; click 1\n"
                             "msgbox " + std::to_string(c.box) + ": answer 1\n";
        // The attempt after a refusal opens with the values entered last; this one is sent
        // without the hold chosen for the first.
        if (c.retried)
            script += "sheet 2000: state; set 2017 \"second\"; page 1; check 2015 0; click 1\n";
        // A refusal the user read ends the job, which was not printed.
        const std::vector<std::string> log = print(script, c.retried ? 0 : 1);
        EXPECT_THAT(log, Contains(StartsWith("msgbox " + std::to_string(c.box) +
                                             " 0x41010 \"Lumaset Vuzedi\"")));
        if (c.box == 329) {
            EXPECT_THAT(log, Contains(HasSubstr(c.message)));
        }
        const std::vector<std::string> requests = printRequests();
        ASSERT_EQ(requests.size(), before + (c.retried ? 2 : 1));
        if (c.retried) {
            EXPECT_THAT(log, Contains("state 2000 2017 edit enabled \"first\""));
            EXPECT_THAT(requests.back(), HasSubstr("zx1.0.10175.1.3.1.1 =  \"second\""));
            EXPECT_THAT(requests.back(), Not(HasSubstr("1.0.10175.1.3.1.32")));
            const std::string& last = requests.back();
            EXPECT_EQ(last.find("\nzO"), last.rfind("\nzO")) << "one document, not one per attempt";
        }
        EXPECT_THAT(ws.spoolFiles(), IsEmpty());
        if (!c.retried) {
            EXPECT_THAT(result.err, HasSubstr("was not printed: EndDocPort failed (error 58): "));
            EXPECT_THAT(result.err,
                        HasSubstr(c.box == 344 ? "DCE" : std::string(c.message).substr(9)));
        }
    }
}

TEST_P(ServerMessageTest, ALongServerMessageIsCutWholeAndTheTextsEndKept)
{
    // 609 bytes of server message: the insert is cut where a character starts, and the
    // message's own text after it is shown whole.
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    sim.setScript("rule command 10\nerr 5010-999 " + accents + "\n");
    const std::vector<std::string> log = print("msgbox 329: answer 1\n", 1);
    const std::string shown = "\"The following error ocurred during job submission:\\n\\n5010-999 " +
                              accents.substr(0, 502) +
                              "\\n\\nReport this error to your system administrator.\" answer 1";
    EXPECT_THAT(log, Contains(AllOf(StartsWith("msgbox 329 0x41010 \"Lumaset Vuzedi\" "),
                                    HasSubstr(shown))));
}

TEST_P(ServerMessageTest, TextConversionsAreTraced)
{
    // The owner in the ANSI code page, the document name and the settings in the OEM one, and
    // (NT build) a message's text through the ANSI code page and back through the OEM one.
    ws.write("trace.cfg", "enabled=y\nlog-functions=y\nlog-trace-groups=LUMN\n");
    ws.write("trace.log", "");
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    sim.setScript("rule command 10\nerr 5010-999 Something else.\\n\n");
    print("sheet 2000: click 1\nmsgbox 329: answer 1\n", 1);
    const std::string trace = ws.read("trace.log");
    std::vector<std::string> scopes = {"TCHARToMBCS", "TCHARToMBCSCodePageB"};
    if (GetParam() == "nt")
        scopes.push_back("MBCSToTCHARCodePageA");
    for (const std::string& scope : scopes)
        EXPECT_THAT(trace, HasSubstr("< " + scope + "\n")) << scope;
}

TEST_P(ServerMessageTest, RetryShowsTheDialogEvenWhenSuppressed)
{
    // Every attempt is refused: each retry asks the user, who ends it.
    sim.setScript("rule command 10\nerr 5010-146 Printer busy.\\n\n");
    const std::vector<std::string> log =
        print("msgbox 329: answer 1\nsheet 2000: click 1\nmsgbox 329: answer 1\n"
              "sheet 2000: click 2\n",
              1);
    EXPECT_EQ(printRequests().size(), 2u);
    EXPECT_THAT(log, Contains("sheet 2000 ended 2"));
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

// One job, tried again after the server refused it: a retry that breaks off on its way (the
// server closes after the request) leaves the server without the job, whatever the attempt
// before it was told. The spool file stays for another try.
TEST_P(ServerMessageTest, ARetryThatBreaksOffKeepsTheJobThoughTheAttemptBeforeWasRefused)
{
    sim.setScript("rule contains \"first\"\n  err 5010-146 Printer busy.\\n\n"
                  "rule command 10\n  close\n");
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    const std::vector<std::string> log = print("sheet 2000: set 2017 \"first\"; click 1\n"
                                               "msgbox 329: answer 1\n"
                                               "sheet 2000: set 2017 \"second\"; click 1\n"
                                               "msgbox 329: answer 1\n",
                                               1);
    EXPECT_THAT(log, Contains(HasSubstr("5010-146 Printer busy.")));
    EXPECT_EQ(printRequests().size(), 2u);
    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), DOCUMENT);
    EXPECT_THAT(result.err, HasSubstr(" is kept: print it again with "));
}

TEST_P(SubmissionTest, FaxAndEMailPortsAskForTheDestination)
{
    setPort({{"Printer", "fax1"}, {"Device", "fax"}});
    std::vector<std::string> log = print(
        "dialog 160: click 1; set 1022 \"+49 30 1234\"; set 1023 \"Figures\"; set 1025 \"Bob\"; "
        "set 1026 \"Acme\"; set 1027 \"Alice\"; set 1028 \"555\"; key 1023 112; click 1\n"
        "msgbox 333: answer 1\n");
    EXPECT_THAT(log, Contains("msgbox 333 0x41010 \"Lumaset Vuzedi\" \"Enter the telephone number "
                              "of the fax machine.\" answer 1"));
    EXPECT_THAT(log, Contains("help html 0 0 " +
                              UiQuote(ws.path("install") + "/luselhlp.chm::/dlg_fax.htm")));
    std::vector<std::string> requests = printRequests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string faxLines = "zx1.3.57.0.4.3.3.2.135 =  \"+49 30 1234\"\n"
                                 "zx1.3.57.0.4.3.3.2.138 =  \"Figures\"\n"
                                 "zx1.3.57.0.4.3.3.2.137 =  \"Acme\"\n"
                                 "zx1.3.57.0.4.3.3.2.136 =  \"Alice\"\n"
                                 "zx1.3.57.0.4.3.3.2.139 =  \"555\"\n"
                                 "zx1.3.57.0.4.3.3.15.60 =  \"Bob\"\n";
    EXPECT_THAT(requests[0], HasSubstr(faxLines));

    setPort({{"Printer", "mail1"}, {"Device", "email"}});
    log = print("dialog 161: click 9; click 1; set 1031 \"bob@example.org\"; click 1; "
                "set 1032 \"alice@example.org\"; set 1034 \"Figures\"; "
                "set 1035 \"Here they are.\"; click 1\n"
                "msgbox 331: answer 1\nmsgbox 332: answer 1\n");
    EXPECT_THAT(log, Contains(StartsWith("msgbox 331 ")));
    EXPECT_THAT(log, Contains(StartsWith("msgbox 332 ")));
    EXPECT_THAT(log, Contains("help html 0 0 " +
                              UiQuote(ws.path("install") + "/luselhlp.chm::/dlg_email.htm")));
    requests = printRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[1], HasSubstr("zx1.3.57.0.4.3.3.2.141 =  \"alice@example.org\"\n"
                                       "zx1.3.57.0.4.3.3.2.140 =  \"bob@example.org\"\n"
                                       "zx1.3.57.0.4.3.3.2.138 =  \"Figures\"\n"));
    // The e-mail's text is the first document, the spool file the second.
    const auto files = uploads();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].second, "Here they are.");
    EXPECT_THAT(files[1].first, StartsWith(ws.spoolDir() + "/"));
    EXPECT_EQ(files[2].second, DOCUMENT);
    EXPECT_THAT(requests[1], HasSubstr("zx1.0.10175.1.3.1.85 =  \"1.3.57.0.4.3.6.22.13\"\nzO" +
                                       files[1].first + "\n"));
    EXPECT_THAT(ws.spoolFiles(), IsEmpty()) << "the text's file goes with the job";
}

TEST_P(SubmissionTest, IncompletePortKeepsTheDocument)
{
    // No host, no printer: the user is told, the spool file and the spooler's job stay.
    for (const auto& change : std::vector<std::map<std::string, std::string>>{
             {{"Host", ""}}, {{"Port", ""}}, {{"Printer", ""}}}) {
        setPort(change);
        const std::vector<std::string> log = print("msgbox 343: answer 1\n", 1);
        EXPECT_THAT(log, Contains("msgbox 343 0x41010 \"Lumaset Vuzedi\" \"Enter the host name "
                                  "of the server.\" answer 1"));
        // One line: the failing call, what the monitor said, and the file kept for another try.
        const std::string kept = ws.spoolDir() + "/" + keptFileOf(result.err);
        EXPECT_THAT(result.err,
                    HasSubstr("\" of printer LV1: was not printed: EndDocPort failed (error 67): "
                              "Enter the host name of the server. Its spool file " +
                              kept + " is kept: print it again with \"xnspool print --port LV1: " +
                              kept + "\", then delete it\n"));
    }
    EXPECT_EQ(ws.spoolFiles().size(), 3u);
    for (const std::string& name : ws.spoolFiles())
        EXPECT_EQ(ws.read("spool/" + name), DOCUMENT);
    EXPECT_THAT(printRequests(), IsEmpty());
}

// A server that answers the print request with its end message alone never asked for the
// spool file: the document did not leave, which is no success, and the job stays whether or not
// a person read why, as for any job the server does not have.
TEST_P(SubmissionTest, ADocumentTheServerNeverAskedForKeepsTheJob)
{
    sim.setScript("rule command 10\n  end\n");
    const std::string notAsked = "The server did not ask for the document " + ws.spoolDir() + "/";
    const std::vector<std::string> log = print("msgbox 329: answer 1\n", 1);
    EXPECT_THAT(log, Contains(AllOf(StartsWith("msgbox 329 0x41010 \"Lumaset Vuzedi\" "),
                                    HasSubstr(notAsked))));
    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    const std::string kept = ws.spoolFiles()[0];
    EXPECT_EQ(ws.read("spool/" + kept), DOCUMENT);
    EXPECT_THAT(result.err, HasSubstr("was not printed: EndDocPort failed (error 58): "));
    EXPECT_THAT(result.err,
                HasSubstr(notAsked + kept + ": it was not sent, so it is not printed."));
    EXPECT_THAT(result.err, HasSubstr(" is kept: print it again with \"xnspool print --port LV1: " +
                                      ws.spoolDir() + "/" + kept + "\", then delete it\n"));
    EXPECT_EQ(printRequests().size(), 1u);
    EXPECT_THAT(uploads(), IsEmpty());

    // Nobody saw it: kept as well.
    printUnseen();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(notAsked));
    EXPECT_EQ(ws.spoolFiles().size(), 2u);

    // The server's own road asks for the file: the job is printed and its spool file goes.
    sim.setScript("");
    print("", 0);
    EXPECT_EQ(ws.spoolFiles().size(), 2u) << "only the two kept";
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].second, DOCUMENT);
}

// A failed print ends the job only when the server itself refused it and a person read why.
// Where the server does not have the job (no server, a connection that broke before the end of
// its answer, a document it never asked for) the spool file stays, though the box was read.
TEST_P(SubmissionTest, OnlyARefusalOfTheServersEndsAFailedJob)
{
    const std::string closed = std::to_string(closedPort());
    const struct {
        const char* what;
        std::string port; // "" for the simulator's
        std::string script;
        std::string printer;
        bool kept;
    } rows[] = {
        {"server down", closed, "", "p1", true},
        {"closed after the request", "", "rule command 10\n  close\n", "p1", true},
        {"refusal cut short", "", "rule command 10\n  err 5010-999 No.\\n\n  close\n", "p1", true},
        {"never asked for", "", "rule command 10\n  end\n", "p1", true},
        {"refused", "", "rule command 10\n  err 5010-999 Something else.\\n\n", "p1", false},
        {"unknown printer", "", "", "p9", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        sim.setScript(row.script);
        setPort({{"Port", row.port.empty() ? sim.portText() : row.port}, {"Printer", row.printer}});
        const size_t before = ws.spoolFiles().size();
        const std::vector<std::string> log = print("msgbox *: answer 1\n", 1);
        EXPECT_THAT(log, Contains(StartsWith("msgbox "))) << "a person saw why";
        EXPECT_EQ(ws.spoolFiles().size(), before + (row.kept ? 1 : 0));
        EXPECT_EQ(result.err.find(" is kept: print it again") != std::string::npos, row.kept)
            << result.err;
    }
    EXPECT_EQ(printRequests().size(), 5u) << "all but the one to no server";
}

TEST_P(SubmissionTest, WebServerIsRefused)
{
    setPort({{"Server", "Lumaset Web"}});
    // The user read the refusal: the job ends, and the spooler program says why.
    const std::vector<std::string> log = print("msgbox 329: answer 1\n", 1);
    EXPECT_THAT(log, Contains(AllOf(StartsWith("msgbox 329 "), HasSubstr("Lumaset Web"))));
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
    EXPECT_THAT(result.err, HasSubstr("was not printed: EndDocPort failed (error 50): The following "
                                      "error ocurred during job submission: Lumaset Web"));
}

TEST_P(SubmissionTest, ServerThatNeverAnswersKeepsTheDocument)
{
    if (GetParam() != "nt")
        GTEST_SKIP() << "only the Windows NT build checks the server first";
    sim.setScript("connect stall\n");
    const std::vector<std::string> log =
        print("msgbox 217: answer 1\n", 1, {{"SELECTTIMEOUT", "2"}});
    EXPECT_THAT(log, Contains(StartsWith("msgbox 217 0x41010 \"Lumaset Vuzedi\"")));
    EXPECT_THAT(result.err, HasSubstr("EndDocPort failed (error 53)"));
    ASSERT_EQ(ws.spoolFiles().size(), 1u);
    EXPECT_EQ(ws.read("spool/" + ws.spoolFiles()[0]), DOCUMENT);
}

TEST_P(SubmissionTest, LinePrinterPortsAreNotProbedAsAPrintServer)
{
    // Nothing listens there: a probe would end in message 217 on the Windows NT build.
    setPort({{"Server", "Network Printer"}, {"Port", std::to_string(closedPort())}});
    const std::vector<std::string> log = print("msgbox *: answer 1\n", 1);
    EXPECT_THAT(log, Not(Contains(StartsWith("msgbox 217 "))));
    EXPECT_THAT(log, Contains(StartsWith("msgbox 328 ")));
    // The daemon never had the job: it stays for another try.
    EXPECT_EQ(ws.spoolFiles().size(), 1u);
}

// The registry text of the README's port-road block, as a user pastes it: "$HOME" is home, and
// the port is the simulator's.
std::string readmeRegistry(const std::string& home, const std::string& port)
{
    std::ifstream in(std::string(XN_SOURCE_DIR) + "/README.md");
    std::string text, line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "cat >>\"$XN_REGISTRY\" <<EOF") {
            inside = true;
        } else if (inside && line == "EOF") {
            break;
        } else if (inside) {
            text += line + "\n";
        }
    }
    text = std::regex_replace(text, std::regex("\\$HOME"), home);
    return std::regex_replace(text, std::regex("\"6874\""), "\"" + port + "\"");
}

// A fresh registry made only from the README's example: the first job reaches the server with
// no display; on a display, "Do not show this dialog again" is kept for the next job.
TEST_P(SubmissionTest, RegistryOfTheReadmePrintsFirstTime)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    const std::string home = ws.path("home");
    const std::string registry = readmeRegistry(home, sim.portText());
    ASSERT_THAT(registry, HasSubstr("\"InstallPath\"=\"" + home + "/lumaset\""));
    ws.write("registry", registry);
    std::filesystem::create_directories(home + "/lumaset/spool");

    printUnseen();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(printRequests().size(), 1u);
    const std::string settings = home + "/lumaset/alice/Vuzedi.ini";
    EXPECT_THAT(ws.read(settings.substr(ws.dir().size() + 1)), HasSubstr("Suppress=1"));

    ws.write(settings.substr(ws.dir().size() + 1), "[Submission Window]\nSuppress=0\n");
    const std::vector<std::string> log = print("sheet 2000: check 2051 1; click 1\n");
    EXPECT_THAT(log, Contains("sheet 2000 shown \"Job Settings\""));
    EXPECT_THAT(ws.read(settings.substr(ws.dir().size() + 1)), HasSubstr("Suppress=1"));
    EXPECT_EQ(printRequests().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(home + "/lumaset/spool"));
}

// Without "InstallPath" no user's settings can be kept: as for a first job the dialog is not
// shown, and each job says once why, so a job reaches the server even where no one sees a window.
TEST_P(SubmissionTest, NoInstallPathSuppressesTheDialogAndSaysSo)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    const std::string configuration =
        "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n\"SpoolDir\"=\"" +
        ws.spoolDir() + "\"\n";
    const struct {
        const char* name;
        std::string line;
        std::string why;
    } cases[] = {
        {"missing", "", "it has no value \"InstallPath\""},
        {"empty", "\"InstallPath\"=\"\"\n", "its value \"InstallPath\" is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ws.write("registry", configuration + c.line);
        setPort({});
        ws.write("doc2.txt", "second");
        ProgramRun run;
        run.path = XN_BINARY_DIR "/xnspool";
        run.args = {"--build", GetParam(), "print", "--port", "LV1:", "--user", user};
        run.args.push_back(ws.path("doc.txt"));
        run.args.push_back(ws.path("doc2.txt"));
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XN_UI_SCRIPT", "XN_UI_LOG"})
            run.environment[name] = std::nullopt;
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.environment["ASAN_OPTIONS"] = "detect_leaks=0";
        result = run.run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string line =
            "Lumaset Vuzedi: the job settings dialog is not shown: the user's settings "
            "(\"Vuzedi.ini\") cannot be kept without \"InstallPath\", and "
            "HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration in the registry "
            "store " +
            ws.path("registry") + ": " + c.why + "\n";
        EXPECT_EQ(result.err, line + line) << "one line per job";
    }
    EXPECT_EQ(printRequests().size(), 4u);
    EXPECT_THAT(ws.spoolFiles(), IsEmpty());
}

// Settings that cannot be made or read are as none: the dialog is not shown and the job is
// sent, and each job says which file and why; what stands there stays as it was.
TEST_P(SubmissionTest, SettingsThatCannotBeUsedAreNamedWithTheReason)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    const std::string settings = ws.path("install/alice/Vuzedi.ini");
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string install, file, why;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(settings); }, ws.path("install"),
         settings, "it is a folder, not a file"},
        {"a named pipe", [&] { ::mkfifo(settings.c_str(), 0644); }, ws.path("install"), settings,
         "it is a named pipe, not a file"},
        {"too large",
         [&] {
             ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
             std::filesystem::resize_file(settings, 17u << 20);
         },
         ws.path("install"), settings,
         "it holds more than 16777216 bytes, more than a settings file may"},
        // No file yet, and none can be made.
        {"no lock file", [&] { std::filesystem::create_directory(settings + ".lock"); },
         ws.path("install"), settings,
         "its lock file " + settings + ".lock cannot be taken: it is not a regular file"},
        {"an install path that is a file", [] {}, ws.path("doc.txt"),
         ws.path("doc.txt/alice/Vuzedi.ini"),
         "its folder " + ws.path("doc.txt/alice") + " cannot be made: Not a directory"},
    };
    size_t printed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(settings);
        std::filesystem::remove_all(settings + ".lock");
        c.arrange();
        const auto kind = std::filesystem::status(settings).type();
        const auto size =
            kind == std::filesystem::file_type::regular ? std::filesystem::file_size(settings) : 0;
        ws.setConfiguration("InstallPath", c.install);
        printUnseen();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "Lumaset Vuzedi: the job settings dialog is not shown: the user's "
                              "settings " +
                                  c.file + " cannot be used: " + c.why + "\n");
        EXPECT_EQ(printRequests().size(), ++printed);
        EXPECT_EQ(ws.read("doc.txt"), DOCUMENT);
        EXPECT_EQ(std::filesystem::status(settings).type(), kind) << "what stands there stays";
        if (size) {
            EXPECT_EQ(std::filesystem::file_size(settings), size);
        }
    }
}

// "Do not show this dialog again" that the settings cannot take is said with the file and the
// reason; the job is sent, and the settings stay as they were.
TEST_P(SubmissionTest, ADoNotShowAgainThatCannotBeKeptIsSaid)
{
    if (!ownNetwork)
        GTEST_SKIP() << whyShared;
    ws.write("install/alice/Vuzedi.ini", "[Submission Window]\nSuppress=0\n");
    std::filesystem::create_directory(ws.path("install/alice/Vuzedi.ini.tmp"));
    const std::vector<std::string> log = print("sheet 2000: check 2051 1; click 1\n");
    EXPECT_THAT(log, Contains("sheet 2000 shown \"Job Settings\""));
    const std::string file = ws.path("install/alice/Vuzedi.ini");
    EXPECT_EQ(result.err, "Lumaset Vuzedi: \"Do not show this dialog again\" cannot be kept: the "
                          "user's settings " +
                              file + " cannot be used: its temporary copy " + file +
                              ".tmp cannot be made: Is a directory\n");
    EXPECT_EQ(settings(), "[Submission Window]\nSuppress=0\n");
    EXPECT_EQ(printRequests().size(), 1u);
}

// A server that refuses the connection: the monitor's message says so, with the system's reason.
TEST_P(SubmissionTest, RefusedConnectionIsNamedWithItsReason)
{
    const int closed = closedPort();
    setPort({{"Port", std::to_string(closed)}});
    print("msgbox *: answer 1\n", 1);
    const std::string where = "127.0.0.1:" + std::to_string(closed);
    // The Windows NT build asks whether the server answers first (message 217).
    const std::string text =
        GetParam() == "nt"
            ? "Cannot connect to or send to " + where + ". The connection was refused."
            : "Cannot connect to the server " + where + ". The connection was refused.";
    EXPECT_THAT(result.err, HasSubstr(text)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Builds, SubmissionTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });
INSTANTIATE_TEST_SUITE_P(Builds, NotificationTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });
INSTANTIATE_TEST_SUITE_P(Builds, ServerMessageTest, ::testing::Values("nt", "95"),
                         [](const auto& info) { return info.param == "nt" ? "NT" : "W95"; });

} // namespace
