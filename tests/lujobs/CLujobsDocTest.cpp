// The job list's start-up and document: the command line, the job query with its filter, the
// per-user show-all setting, value names and server times.
#include "JobListFixture.h"

#include "CLujobsView.h"
#include "ClientErrorMessage.h"
#include "ProgramRun.h"
#include "ValueNameTable.h"
#include "XnJob.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(LujobsCommandLine, TokensAreSplitAtBlanksCommasTabsAndLineFeeds)
{
    struct Case {
        std::string line;
        std::string install;
        bool ok;
        std::string host, port, printer;
    };
    const Case cases[] = {
        {"lujobs h1 6874 p1", "", true, "h1", "6874", "p1"},
        {"lujobs,h1,6874,p1", "", true, "h1", "6874", "p1"},
        {"lujobs\th1 ,\n6874,,p1 extra", "", true, "h1", "6874", "p1"},
        {"lujobs h1 6874", "", false, "", "", ""},
        {"lujobs", "", false, "", "", ""},
        // An install directory holding a blank is passed over whole.
        {"/opt/Lumaset Vuzedi/lujobs h1 6874 p1", "/opt/Lumaset Vuzedi/", true, "h1", "6874", "p1"},
    };
    for (const Case& c : cases) {
        LujobsCommandLine tokens;
        EXPECT_EQ(ParseLujobsCommandLine(c.line, c.install, tokens), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(tokens.host, c.host) << c.line;
            EXPECT_EQ(tokens.port, c.port) << c.line;
            EXPECT_EQ(tokens.printer, c.printer) << c.line;
        }
    }
}

TEST(LujobsProgram, MissingPrinterEndsAtOnceWithoutAWindow)
{
    TempWorkspace ws;
    ProgramRun run;
    run.path = XN_BINARY_DIR "/lujobs";
    run.args = {"127.0.0.1", "6874"};
    run.environment["XN_UI_LOG"] = ws.path("ui.log");
    run.environment["XN_REGISTRY"] = ws.path("registry");
    const ProgramResult result = run.run();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(ws.read("ui.log"), "");
}

TEST(ValueNames, KnownIdentifiersHaveNamesOthersStayAsTheyAre)
{
    EXPECT_STREQ(LookupValueName("1.0.10175.1.6.18.10"), "held");
    EXPECT_STREQ(LookupValueName("1.0.10175.1.6.14.6"), "postscript");
    EXPECT_STREQ(LookupValueName("1.3.57.0.4.3.6.999.36"), "queue");
    EXPECT_STREQ(LookupValueName("1.2.840.113554.1.1.6.213.2"), "after-all");
    EXPECT_STREQ(LookupValueName("1.0.10175.1.6.18.99"), "1.0.10175.1.6.18.99");
    EXPECT_STREQ(LookupValueName(""), "");
    int pairs = 0;
    while (ValueNameTable[pairs].identifier)
        ++pairs;
    EXPECT_EQ(ValueNameTable[pairs].name, nullptr);
    EXPECT_EQ(pairs, 824);
}

TEST(ServerTime, StampsAreUtcShownInLocalTimeInBothSeasons)
{
    TempWorkspace ws;
    ws.setEnv("TZ", "CET-1");
    EXPECT_EQ(FormatServerTime("19980315143000"), "1998/03/15  03:30 PM");
    // Central European rules: one hour in winter, two in summer, whatever the season today.
    ws.setEnv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(FormatServerTime("19980115093000"), "1998/01/15  10:30 AM");
    EXPECT_EQ(FormatServerTime("19980715093000"), "1998/07/15  11:30 AM");
    for (const char* raw : {"", "1998031514300", "1998-03-15 14:30", "19981315143000", "garbage"})
        EXPECT_EQ(FormatServerTime(raw), raw);
    ws.setEnv("TZ", nullptr);
    tzset();
}

TEST(JobFilter, PlainNamesGoBareOthersInApostrophesTheUserAlwaysQuoted)
{
    struct Row {
        const char* printer;
        const char* user;
        const char* filter;
    };
    const Row rows[] = {
        // Bare, byte for byte: nothing in them ends or joins a comparison.
        {"p1", "", "(1.0.10175.1.3.1.43==p1)"},
        {"p1", "ann", "(1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.2=*'ann@')"},
        {"Laser-3_b.x:y*", "", "(1.0.10175.1.3.1.43==Laser-3_b.x:y*)"},
        {"dr\xc3\xbc" "ck", "", "(1.0.10175.1.3.1.43==dr\xc3\xbc" "ck)"},
        // Quoted, with apostrophes and backslashes escaped.
        {"p'1) || (x==", "o'brien",
         "(1.0.10175.1.3.1.43=='p\\'1) || (x==') && (1.0.10175.1.3.1.2=*'o\\'brien@')"},
        {"p\"1", "a\\b", "(1.0.10175.1.3.1.43=='p\"1') && (1.0.10175.1.3.1.2=*'a\\\\b@')"},
        {"room 1", "", "(1.0.10175.1.3.1.43=='room 1')"},
        {"tab\there", "", "(1.0.10175.1.3.1.43=='tab\there')"},
        {"a(b", "", "(1.0.10175.1.3.1.43=='a(b')"},
        {"a)b", "", "(1.0.10175.1.3.1.43=='a)b')"},
        {"a|b", "", "(1.0.10175.1.3.1.43=='a|b')"},
        {"a&b", "", "(1.0.10175.1.3.1.43=='a&b')"},
        {"a=b", "", "(1.0.10175.1.3.1.43=='a=b')"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CLujobsDoc::JobFilter(row.printer, row.user), row.filter) << row.printer;
}

class CLujobsDocTest : public JobListFixture
{
};

TEST_F(CLujobsDocTest, ByDefaultOnlyTheUsersJobsAreListed)
{
    open("C:\\queues\\p1");
    EXPECT_EQ(app->GetDocument()->m_printerName, Str("p1"));
    EXPECT_EQ(app->GetMainFrame()->GetWindowTitle(), "p1");
    // The filter takes every job whose originator begins with this user's name and "@".
    EXPECT_THAT(column(2), ElementsAre("11", "12", "13", "22"));
    EXPECT_THAT(column(0), ElementsAre("beta", "alpha", "gamma", "elsewhere"));
    // The query asked for the printer's jobs of this user, with the six columns' attributes.
    // The printer goes bare, the user's prefix in apostrophes, byte for byte.
    const std::string query = sim->lastRequest(12);
    EXPECT_NE(query.find("\"(1.0.10175.1.3.1.43==p1) && (1.0.10175.1.3.1.2=*'" +
                         WindowsUserName() + "@')\""),
              std::string::npos)
        << query;
    // A first run made the user's file with its defaults.
    const std::string ini = ws.read("install/" + WindowsUserName() + "/Vuzedi.ini");
    EXPECT_NE(ini.find("[LUM Queue]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("ShowAllUsersJobs=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Submission Window]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Suppress=1"), std::string::npos) << ini;
    EXPECT_FALSE(app->GetMainFrame()->IsMenuItemChecked(ID_SHOW_ALL_USERS));
    EXPECT_THAT(boxes(), IsEmpty());
}

TEST_F(CLujobsDocTest, NoJobsOfTheUserSaysSoAndShowAllUsersListsTheOthers)
{
    answerBoxes(1);
    open("p2");
    EXPECT_THAT(column(2), IsEmpty());
    EXPECT_THAT(boxes(), ElementsAre("No jobs were found"));

    // "10": only the first character counts.
    writeIni("[LUM Queue]\nShowAllUsersJobs=10\n");
    open("p2");
    EXPECT_THAT(column(2), ElementsAre("31"));
    EXPECT_TRUE(app->GetMainFrame()->IsMenuItemChecked(ID_SHOW_ALL_USERS));

    // The toggle turns it off again: back to no jobs.
    answerBoxes(1);
    app->GetMainFrame()->SendCommand(ID_SHOW_ALL_USERS);
    EXPECT_THAT(column(2), IsEmpty());
    EXPECT_FALSE(app->GetMainFrame()->IsMenuItemChecked(ID_SHOW_ALL_USERS));
    EXPECT_NE(ws.read("install/" + WindowsUserName() + "/Vuzedi.ini").find("ShowAllUsersJobs=0"),
              std::string::npos);
}

TEST_F(CLujobsDocTest, PrinterNamesThatWouldBreakTheFilterAreAskedForAsTheyStand)
{
    writeIni("[LUM Queue]\nShowAllUsersJobs=1\n");
    // Each printer's name as the user gives it, and as an attribute value of the simulator's
    // object file.
    const std::pair<std::string, std::string> names[] = {
        {"q'1", "\"q'1\""}, {"p\"1", "\"p\\\"1\""}, {"b\\s", "\"b\\\\s\""},
        {"x')||('y", "\"x')||('y\""}, {"room 1", "\"room 1\""}, {"a&&b", "\"a&&b\""},
        {"(p)", "\"(p)\""}};
    std::string objects = this->objects();
    int id = 41;
    for (const auto& [name, value] : names) {
        std::ostringstream quotedName;
        quotedName << std::quoted(name);
        objects += "object id-oc-printer " + quotedName.str() + " s1\n    1.0.10175.1.3.2.0 = " +
                   value + "\n\nobject id-oc-job " + std::to_string(id) + " " + quotedName.str() +
                   "\n    1.0.10175.1.3.1.0 = " + std::to_string(id) +
                   "\n    1.0.10175.1.3.1.43 = " + value + "\n\n";
        ++id;
    }
    sim.reset();
    ws.write("objects.txt", objects);
    sim = std::make_unique<JobSimulator>(ws.path("objects.txt"));
    ASSERT_TRUE(sim->start());
    SetCommandLineServer("127.0.0.1", sim->portText());
    open("q'1");
    EXPECT_THAT(column(2), ElementsAre("41"));
    // A name with a backslash can't come from the command line (it would be a path there).
    id = 41;
    for (const auto& [name, value] : names) {
        SCOPED_TRACE(name);
        CLujobsDoc& document = *app->GetDocument();
        ASSERT_TRUE(document.QueryJobs(name.c_str()));
        ASSERT_EQ(document.GetJobCount(), 1);
        EXPECT_EQ(CLujobsDoc::JobId(*document.GetJob(1)), std::to_string(id++));
    }
    EXPECT_THAT(boxes(), IsEmpty());
}

// A port that is no number: the program refuses it before any window, naming it as typed; the
// library, given it all the same, names it as typed too.
TEST_F(CLujobsDocTest, APortThatIsNoNumberIsNamedAsTheUserTypedIt)
{
    for (const std::string& port : {std::string("abc"), sim->portText() + "x"}) {
        SCOPED_TRACE(port);
        ProgramRun run;
        run.path = XN_BINARY_DIR "/lujobs";
        run.args = {"127.0.0.1", port, "p1"};
        ws.write("script", "msgbox 0: answer 1\nframe 128: click 57665\n");
        ws.write("ui.log", "");
        run.environment["XN_UI_SCRIPT"] = ws.path("script");
        run.environment["XN_UI_LOG"] = ws.path("ui.log");
        run.environment["XN_REGISTRY"] = ws.path("registry");
        run.environment["LSAN_OPTIONS"] =
            "suppressions=" XN_SOURCE_DIR "/tests/support/lsan-qt.supp";
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "lujobs: the port \"" + port +
                                  "\" is not a number from 1 to 65535\nusage: lujobs HOST PORT "
                                  "PRINTER\n");
        EXPECT_EQ(ws.read("ui.log"), "") << "no window";

        answerBoxes(1);
        app = std::make_unique<CLujobsApp>();
        ASSERT_TRUE(app->InitInstance("lujobs 127.0.0.1 " + port + " p1"));
        EXPECT_THAT(boxes(),
                    ElementsAre("The port setting " + port + " is not a number from 1 to 65535."));
        app.reset();
        UiScriptReset();
    }
}

TEST_F(CLujobsDocTest, FailedQueryShowsTheErrorAndReleasesEveryJob)
{
    open("p1");
    ASSERT_EQ(app->GetDocument()->GetJobCount(), 4);
    sim->sim.stop();
    // When the jobs go, the list has already let go of every row.
    struct Watch : CJobListView {
        std::function<int()> rows;
        std::vector<int> seen;
        void OnJobsReleasing() override { seen.push_back(rows()); }
        void OnUpdate(int) override {}
    } watch;
    watch.rows = [&] { return UiCall([&] { return list().GetItemCount(); }); };
    app->GetDocument()->AddView(&watch);
    answerBoxes(1);
    app->GetMainFrame()->SendCommand(ID_VIEW_REFRESH);
    app->GetDocument()->RemoveView(&watch);
    EXPECT_THAT(watch.seen, ::testing::AllOf(::testing::Not(IsEmpty()), ::testing::Each(0)));
    EXPECT_EQ(app->GetDocument()->GetJobCount(), 0);
    EXPECT_THAT(column(2), IsEmpty());
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0], "No jobs were found");
    EXPECT_NE(boxes()[0], "");
}

TEST(ClientErrorMessageText, EmptyTextsComeFromTheResultNumber)
{
    EXPECT_EQ(ClientErrorMessage(69, Str("")), Str("An internal error occurred!"));
    EXPECT_EQ(ClientErrorMessage(70, Str("")), Str("Out of memory!"));
    EXPECT_EQ(ClientErrorMessage(450, Str("")), Str("Cannot determine a host name. Check settings."));
    EXPECT_EQ(ClientErrorMessage(452, Str("")), Str("Cannot connect to client daemon!"));
    EXPECT_EQ(ClientErrorMessage(7, Str("")), Str("Unknown error?"));
    EXPECT_EQ(ClientErrorMessage(7, Str("server says")), Str("server says"));
}

} // namespace
