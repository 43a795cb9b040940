// The job list's view and commands against the simulator: selection rules, the owner check,
// cancel, hold, sorting, cell texts, the pop-up menu, dragging and the main window.
#include "JobListFixture.h"

#include "CLujobsView.h"
#include "CMenu.h"
#include "COleDataSource.h"
#include "ProgramRun.h"
#include "XnJob.h"

#include <cstring>

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the cancel (a destroy request), the hold (a set) and the owner check put in a request.
const char* const CANCEL = "zc1.0.10175.1.3.1\nzF";
const char* const HOLD = "zx1.0.10175.1.3.1.32";
const char* const OWNER_CHECK = "999.7 =  \"1.0.10175.1.3.1.3\"";

class CLujobsViewTest : public JobListFixture
{
};

TEST_F(CLujobsViewTest, CommandsNeedExactlyOneSelectedJob)
{
    open("p1");
    answerBoxes(2);
    selectRows({0, 1});
    app->GetMainFrame()->SendCommand(ID_JOB_CANCEL);
    selectRows({});
    app->GetMainFrame()->SendCommand(ID_JOB_HOLD);
    EXPECT_THAT(boxes(), ElementsAre("More than one job selected.",
                                     "At least one job must be selected."));
    EXPECT_EQ(requestsWith(CANCEL), 0);
    EXPECT_EQ(requestsWith(HOLD), 0);
    EXPECT_EQ(requestsWith(OWNER_CHECK), 0);
}

TEST_F(CLujobsViewTest, CancelOfAnotherUsersJobIsRefusedBeforeAnyCancelRequest)
{
    answerBoxes(2);
    open("p1");
    // This user's name, but on another host: not the user's job.
    selectRows({rowOf("22")});
    app->GetMainFrame()->SendCommand(ID_JOB_CANCEL);
    EXPECT_THAT(boxes(), ElementsAre("You are not authorized to cancel this job"));
    EXPECT_EQ(requestsWith(CANCEL), 0);
    EXPECT_EQ(requestsWith(OWNER_CHECK), 1);

    selectRows({rowOf("22")});
    app->GetMainFrame()->SendCommand(ID_JOB_HOLD);
    EXPECT_EQ(boxes().back(), "You are not authorized to modify this job");
    EXPECT_EQ(requestsWith(HOLD), 0);
}

TEST_F(CLujobsViewTest, CancelOfTheUsersJobRemovesItsRowAndJob)
{
    open("p1");
    selectRows({rowOf("12")});
    app->GetMainFrame()->SendCommand(ID_JOB_CANCEL);
    EXPECT_THAT(boxes(), IsEmpty());
    EXPECT_EQ(requestsWith(CANCEL), 1);
    EXPECT_THAT(column(2), ElementsAre("11", "13", "22"));
    EXPECT_EQ(app->GetDocument()->GetJobCount(), 3);
}

// A job the user printed with the command-line program is the user's own to hold here: the
// server records its owner as the user who sent it.
TEST_F(CLujobsViewTest, AJobPrintedWithXnprIsTheUsersToHold)
{
    ws.write("hello.txt", "hello\n");
    auto run = [&](const std::string& name, std::vector<std::string> args) {
        ProgramRun program;
        program.path = std::string(XN_BINARY_DIR) + "/" + name;
        program.args = std::move(args);
        program.environment = {{"XNHOST", "127.0.0.1"}, {"XN_SOCKET", sim->portText()}};
        program.directory = ws.dir();
        return program.run();
    };
    ProgramResult printed = run("xnpr", {"-P", "p1", "hello.txt"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    ASSERT_EQ(printed.out, "Job 32 submitted to printer p1 (1 document).\n");
    open("p1");
    selectRows({rowOf("32")});
    app->GetMainFrame()->SendCommand(ID_JOB_HOLD);
    EXPECT_THAT(boxes(), IsEmpty());
    EXPECT_EQ(requestsWith(HOLD), 1);
    EXPECT_NE(run("xnls", {"32"}).out.find("  held  "), std::string::npos);
}

TEST_F(CLujobsViewTest, ServerRefusalsAreReportedAsTheUserExpects)
{
    open("p1");
    sim->sim.setScript(std::string("rule command 3\n  err 5010-100 no\n") + "rule contains " +
                       HOLD + "\n  err \\0\n");
    answerBoxes(2);
    selectRows({rowOf("11")});
    app->GetMainFrame()->SendCommand(ID_JOB_CANCEL);
    selectRows({rowOf("11")});
    app->GetMainFrame()->SendCommand(ID_JOB_HOLD);
    EXPECT_THAT(boxes(), ElementsAre("You are not authorized to cancel this job",
                                     "Error connecting to client"));
    // A failed cancel keeps the row.
    EXPECT_EQ(rowOf("11"), 0);
}

TEST_F(CLujobsViewTest, OwnerCheckWithoutTheServerReportsTheConnectionFailure)
{
    open("p1");
    sim->sim.stop();
    answerBoxes(1);
    selectRows({rowOf("11")});
    app->GetMainFrame()->SendCommand(ID_JOB_CANCEL);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].find("not authorized"), std::string::npos) << boxes()[0];
    EXPECT_NE(boxes()[0].find(std::to_string(sim->port())), std::string::npos) << boxes()[0];
}

TEST_F(CLujobsViewTest, ColumnsSortAsNumbersOrTexts)
{
    open("p1");
    UiRun([&] { list().userColumnClick(3); });
    EXPECT_THAT(column(3), ElementsAre("7", "9", "10", "100"));
    UiRun([&] { list().userColumnClick(0); });
    EXPECT_THAT(column(0), ElementsAre("alpha", "beta", "elsewhere", "gamma"));
}

TEST_F(CLujobsViewTest, CellTextsAreCutToTheBuffer)
{
    open("p1");
    XnJob* job = app->GetDocument()->GetJob(1);
    // The list asks for its cells' texts on the UI thread whenever it draws: the jobs change
    // there, as a refresh changes them only while no row shows them.
    UiRun([&] {
        job->createAttribute(Str(("1.0.10175.1.3.1.1 = " + std::string(3000, 'n')).c_str()));
    });
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    NMLISTVIEW info;
    info.iSubItem = 0;
    info.lParam = reinterpret_cast<LPARAM>(job);
    info.pszText = buffer;
    info.cchTextMax = 5;
    view().OnNotify(0, LVN_GETDISPINFO, &info);
    EXPECT_STREQ(buffer, "nnnn");
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(column(0)[0].size(), 1023u);
    // Two-byte characters are cut where one starts, never inside one: 511 of them fit.
    std::string accents;
    for (int i = 0; i < 1500; ++i)
        accents += "\xC3\xA9";
    UiRun([&] {
        app->GetDocument()->GetJob(2)->createAttribute(
            Str(("1.0.10175.1.3.1.1 = " + accents).c_str()));
    });
    EXPECT_EQ(column(0)[1], accents.substr(0, 1022));
    std::memset(buffer, '#', sizeof buffer);
    info.lParam = reinterpret_cast<LPARAM>(app->GetDocument()->GetJob(2));
    info.cchTextMax = 6;
    view().OnNotify(0, LVN_GETDISPINFO, &info);
    EXPECT_STREQ(buffer, "\xC3\xA9\xC3\xA9");
    TempWorkspace tz;
    tz.setEnv("TZ", "CET-1");
    EXPECT_EQ(column(1)[0], "1998/03/15  03:30 PM");
}

TEST_F(CLujobsViewTest, PopUpMenuOffersJobCommandsOrRefreshAndDragOffersTheJobId)
{
    open("p1");
    UiScriptAdd("menu", UiAnswer().click(ID_VIEW_REFRESH));
    selectRows({});
    view().userRightClick(-1);
    EXPECT_THAT(logged("menu shown"), ElementsAre("menu shown 32778 \"&Refresh\""));
    EXPECT_EQ(requestsWith("1.3.57.0.4.3.3.999.5"), 2);

    answerBoxes(1);
    UiScriptAdd("menu", UiAnswer().click(ID_JOB_CANCEL));
    view().userRightClick(rowOf("22"));
    EXPECT_EQ(logged("menu shown").back(),
              "menu shown 32771 \"&Cancel\" 32775 \"&Properties...\"");
    EXPECT_THAT(boxes(), ElementsAre("You are not authorized to cancel this job"));

    const int before = UiLiveGlobalBlocks();
    view().userBeginDrag(rowOf("13"));
    const UiDrag drag = UiLastDrag();
    EXPECT_EQ(drag.format, "LUJOB");
    EXPECT_EQ(drag.bytes, std::string("13", 3));
    EXPECT_EQ(drag.effects, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    EXPECT_EQ(UiLiveGlobalBlocks(), before);
    EXPECT_EQ(RegisterClipboardFormat("lujob"), RegisterClipboardFormat("LUJOB"));
}

TEST_F(CLujobsViewTest, MainWindowHasItsMenusToolbarAndStatusPanes)
{
    open("p1");
    CMainFrame& frame = *app->GetMainFrame();
    EXPECT_THAT(frame.ToolbarCommands(),
                ElementsAre(ID_JOB_CANCEL, ID_JOB_HOLD, ID_JOB_RELEASE, 0u, ID_JOB_PROPERTIES, 0u,
                            ID_VIEW_REFRESH, 0u, ID_HELP_USING));
    EXPECT_EQ(frame.ToolTipOf(ID_JOB_CANCEL), "Cancel");
    EXPECT_EQ(frame.PromptOf(ID_VIEW_REFRESH), "Refresh the list of jobs");
    EXPECT_EQ(frame.StatusPaneCount(), 4);
    frame.SendCommand(ID_HELP_USING);
    EXPECT_EQ(UiLastHelpRequest().file, ws.path("install") + "/luselhlp.chm::/dlg_lumselect_queue.htm");
    frame.SendCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame.ToolbarVisible());
    frame.SendCommand(ID_VIEW_TOOLBAR);
    frame.ShowWindow();
    EXPECT_TRUE(UiGrabWindow(frame, artefact("lujobs-main.png")));
}

TEST_F(CLujobsViewTest, ProgramListsTheJobsAndEndsFromItsMenu)
{
    ProgramRun run;
    run.path = XN_BINARY_DIR "/lujobs";
    run.args = {"127.0.0.1," + sim->portText() + ",p1"};
    ws.write("script", "frame 128: state; click 57665\n");
    run.environment["XN_UI_SCRIPT"] = ws.path("script");
    run.environment["XN_UI_LOG"] = ws.path("ui.log");
    run.environment["XN_REGISTRY"] = ws.path("registry");
    run.environment["LSAN_OPTIONS"] = "suppressions=" XN_SOURCE_DIR "/tests/support/lsan-qt.supp";
    const ProgramResult result = run.run();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string log = ws.read("ui.log");
    EXPECT_NE(log.find("frame 128 shown \"p1\""), std::string::npos) << log;
    EXPECT_NE(log.find("state row 0 \"beta\""), std::string::npos) << log;
    EXPECT_NE(log.find("frame 128 closed"), std::string::npos) << log;
    EXPECT_EQ(log.find("unanswered"), std::string::npos) << log;
}

// "S&how all users jobs" chosen twice from the menu, as a person chooses it: with the
// configuration key the mark and the list follow the stored value (everyone's five jobs, then
// the four of the user's name); without it (a newcomer's registry), or with an install path
// where no file can be kept, nothing changes, mark included.
TEST_F(CLujobsViewTest, ShowAllUsersMarkFollowsTheStoredValueNeverTheClickAlone)
{
    // The install path below a plain file: no folder, no "Vuzedi.ini".
    ws.write("plain", "");
    ws.write("unwritable-registry",
             "[HKEY_LOCAL_MACHINE\\Software\\Norvel\\Lumaset Vuzedi\\Configuration]\n"
             "\"InstallPath\"=\"" +
                 ws.path("plain/install") + "\"\n");
    ws.write("other-registry", "");
    struct Case {
        const char* registry;
        bool kept;
        const char* firstMark;
        int firstRows;
        const char* secondMark;
        int secondRows;
    };
    for (const Case& c : {Case{"registry", true, " 32789 on", 5, " 32789 off", 4},
                          Case{"other-registry", false, " 32789 off", 4, " 32789 off", 4},
                          Case{"unwritable-registry", false, " 32789 off", 4, " 32789 off", 4}}) {
        SCOPED_TRACE(c.registry);
        std::filesystem::remove(ws.path("ui.log"));
        std::filesystem::remove_all(ws.path("install"));
        ProgramRun run;
        run.path = XN_BINARY_DIR "/lujobs";
        run.args = {"127.0.0.1", sim->portText(), "p1"};
        ws.write("script", "frame 128: click 32789; state; click 32789; state; click 57665\n");
        run.environment["XN_UI_SCRIPT"] = ws.path("script");
        run.environment["XN_UI_LOG"] = ws.path("ui.log");
        run.environment["XN_REGISTRY"] = ws.path(c.registry);
        run.environment["LSAN_OPTIONS"] =
            "suppressions=" XN_SOURCE_DIR "/tests/support/lsan-qt.supp";
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Each state: the frame's line with its marks, then a line a row.
        std::vector<std::pair<std::string, int>> states;
        for (const std::string& line : ws.lines("ui.log")) {
            if (line.rfind("state frame 128 ", 0) == 0)
                states.emplace_back(line, 0);
            else if (line.rfind("state row ", 0) == 0 && !states.empty())
                ++states.back().second;
        }
        ASSERT_EQ(states.size(), 2u) << ws.read("ui.log");
        EXPECT_NE(states[0].first.find(c.firstMark), std::string::npos) << states[0].first;
        EXPECT_EQ(states[0].second, c.firstRows);
        EXPECT_NE(states[1].first.find(c.secondMark), std::string::npos) << states[1].first;
        EXPECT_EQ(states[1].second, c.secondRows);
        EXPECT_EQ(ws.exists("install/" + WindowsUserName() + "/Vuzedi.ini"), c.kept);
    }
}

} // namespace
