// The job's property sheet, the printer selection and the settings sheet of the job list.
#include "JobListFixture.h"

#include "CJobNBDlg.h"
#include "CLujobsView.h"
#include "CSelectPrinterDlg.h"
#include "CSettingsDlg.h"

namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the fixture; the tests get their own suite name and use the fixture's helpers
// for the printer list, the simulator, message boxes and the UI log.
class CJobNBDlgTest : public JobListFixture
{
};

TEST_F(CJobNBDlgTest, PropertiesShowValueNamesAndNeverTrapTheUser)
{
    open("p1");
    TempWorkspace tz;
    tz.setEnv("TZ", "CET-1");
    std::map<int, std::string> summary, scheduling, processing, docSummary;
    std::string caption, cancelText, okVisible;
    // The script answers the sheet when it opens and runs its steps in order. The sheet exists
    // only while it is open, so the call steps copy its texts into locals, and the checks after
    // the right click compare those copies.
    UiScriptAdd("sheet 137",
                UiAnswer()
                    .call([&](CWnd& wnd) {
                        auto& sheet = static_cast<CJobNBDlg&>(wnd);
                        caption = sheet.caption();
                        cancelText = sheet.GetDlgItem(IDCANCEL)->GetWindowTextUtf8();
                        okVisible = sheet.GetDlgItem(IDOK)->IsWindowVisible() ? "shown" : "hidden";
                        for (int id : {1001, 1002, 1004, 1006, 1007})
                            summary[id] = sheet.m_summary.GetDlgItemTextUtf8(id);
                        // Control 1005 is read through the page's Text. Its expected text has one
                        // line per value, each ending in CR LF: a known value shown by its name,
                        // and an unknown identifier left as it is.
                        summary[1005] = sheet.m_summary.Text(1005);
                        // Control 1000 is on the summary page but must stay hidden.
                        EXPECT_FALSE(sheet.m_summary.GetDlgItem(1000)->IsWindowVisible());
                        UiGrabWindow(sheet, artefact("lujobs-properties.png"));
                    })
                    .click(IDHELP)
                    .key(1001, 112) // the help key does what Help does
                    .page(3)
                    .call([&](CWnd& wnd) {
                        auto& sheet = static_cast<CJobNBDlg&>(wnd);
                        scheduling[1012] = sheet.m_scheduling.GetDlgItemTextUtf8(1012);
                    })
                    // The priority 250 lies outside 1 to 100: leaving the page still works.
                    .page(5)
                    .call([&](CWnd& wnd) {
                        auto& sheet = static_cast<CJobNBDlg&>(wnd);
                        EXPECT_EQ(sheet.GetActiveIndex(), 5);
                        docSummary[1017] = sheet.m_docSummary.GetDlgItemTextUtf8(1017);
                    })
                    .page(1)
                    .call([&](CWnd& wnd) {
                        processing[1013] =
                            static_cast<CJobNBDlg&>(wnd).m_processing.GetDlgItemTextUtf8(1013);
                    })
                    .click(IDCANCEL));
    // Properties from the pop-up menu of the job's row.
    UiScriptAdd("menu", UiAnswer().click(ID_JOB_PROPERTIES));
    // Both scripts must be added before this click, because the menu and then the sheet open
    // during it. The menu answer picks Properties, which opens sheet 137.
    view().userRightClick(rowOf("11"));

    EXPECT_EQ(caption, "Job Properties for 11");
    EXPECT_EQ(UiLastHelpRequest().file, ws.path("install") + "/luselhlp.chm::/dlg_jobprops.htm");
    // Two help requests are logged: one from the Help button and one from key 112 on control 1001.
    EXPECT_EQ(logged("help html").size(), 2u);
    // After Exit the view no longer counts a property sheet as open.
    EXPECT_FALSE(view().m_propertySheetOpen);
    EXPECT_EQ(cancelText, "E&xit");
    EXPECT_EQ(okVisible, "hidden");
    EXPECT_EQ(summary[1001], "beta");
    EXPECT_EQ(summary[1002], "held");
    EXPECT_EQ(summary[1005], "job-hold-set\r\n1.0.10175.1.6.19.99\r\n");
    EXPECT_EQ(summary[1006], "9");
    EXPECT_EQ(summary[1004], "0");
    EXPECT_EQ(scheduling[1012], "250");
    EXPECT_EQ(processing[1013], "3");
    EXPECT_EQ(docSummary[1017], "1");
}

TEST_F(CJobNBDlgTest, PropertiesOfAJobTheServerCannotGiveShowTheFailureAndNoSheet)
{
    open("p1");
    // With the server stopped, fetching the job fails. The one pre-answered box takes the error,
    // and no sheet may be logged.
    sim->sim.stop();
    answerBoxes(1);
    selectRows({rowOf("12")});
    app->GetMainFrame()->SendCommand(ID_JOB_PROPERTIES);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_THAT(logged("sheet "), IsEmpty());
}

TEST_F(CJobNBDlgTest, SelectedPrinterReplacesTheListedOne)
{
    // Showing all users' jobs lets p2's job 31 be listed after the switch, even though it is
    // another user's job.
    writeIni("[LUM Queue]\nShowAllUsersJobs=1\n");
    open("p1");
    std::vector<std::string> rows;
    UiScriptAdd("dialog 20000", UiAnswer()
                                    .call([&](CWnd& wnd) {
                                        auto& dlg = static_cast<CSelectPrinterDlg&>(wnd);
                                        auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(21000));
                                        for (int row = 0; row < list->GetItemCount(); ++row)
                                            rows.push_back(list->GetItemTextUtf8(row, 0) + "|" +
                                                           list->GetItemTextUtf8(row, 1));
                                        UiGrabWindow(dlg, artefact("lujobs-select-printer.png"));
                                    })
                                    .select(21000, 1)
                                    .click(IDOK));
    app->GetMainFrame()->SendCommand(ID_SELECT_PRINTER);
    // A printer with nothing in its second column is shown as "(not set)".
    EXPECT_THAT(rows, ElementsAre("p1|Room 1", "p2|(not set)"));
    EXPECT_EQ(app->GetDocument()->m_printerName, Str("p2"));
    EXPECT_THAT(column(2), ElementsAre("31"));
    EXPECT_EQ(app->GetMainFrame()->GetWindowTitle(), "p2");
}

TEST_F(CJobNBDlgTest, SettingsCheckThePortGreyTheAddressAndCannotBeStored)
{
    open("p1");
    std::vector<bool> addressEnabled;
    // Two boxes are expected, in order: the range warning for port 1024, then the failure to store
    // the settings.
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    // Port 1024 is below the range, so page 3 cannot be reached and the sheet stays on page 0.
    // With 1025 the move works. Checking 21011 greys out the address field 21012. OK fails to
    // store the settings, which leaves the sheet open, so Cancel closes it.
    UiScriptAdd("sheet 20002",
                UiAnswer()
                    .set(21002, "1024")
                    .page(3)
                    .call([&](CWnd& wnd) {
                        // The range check kept the user on the Connection page.
                        EXPECT_EQ(static_cast<CSettingsDlg&>(wnd).GetActiveIndex(), 0);
                    })
                    .set(21002, "1025")
                    .page(3)
                    .call([&](CWnd& wnd) {
                        auto& page = static_cast<CSettingsDlg&>(wnd).m_notification;
                        addressEnabled.push_back(page.GetDlgItem(21012)->IsWindowEnabled());
                    })
                    .check(21011)
                    .call([&](CWnd& wnd) {
                        auto& page = static_cast<CSettingsDlg&>(wnd).m_notification;
                        addressEnabled.push_back(page.GetDlgItem(21012)->IsWindowEnabled());
                        UiGrabWindow(wnd, artefact("lujobs-settings.png"));
                    })
                    .click(IDOK)
                    .click(IDCANCEL));
    app->GetMainFrame()->SendCommand(ID_SETTINGS);
    EXPECT_THAT(addressEnabled, ElementsAre(true, false));
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], "Please enter an integer between 1025 and 32767.");
    EXPECT_EQ(boxes()[1], "Can not write preferences. Check permissions");
    // The settings in memory keep port 1025 and the address choice even though storing them
    // failed.
    EXPECT_EQ(Settings().port, 1025);
    EXPECT_EQ(Settings().useIpAddress, 1);
}

} // namespace
