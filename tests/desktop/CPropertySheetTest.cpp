/*
 * Drives a two-page property sheet, a file dialog, the wait cursor and WinHelp through scripts and
 * the UI log. Sheet owns both pages as members, adds them in its constructor, renames OK and
 * answers Help through HtmlHelp. FirstPage refuses to be left while its text is "stay" and shows a
 * message box, so scripts for that sheet need matching msgbox entries. The tests check which
 * members the exchange changed, how often each page was built, and the logged steps and help
 * requests.
 */
#include "Library.h"
#include "UiTest.h"

#include <fstream>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// Pages 110 (edit 111) and 120 (check 121) of xntestlib; the first refuses to be left while
// its text is "stay".
class FirstPage : public CPropertyPage
{
public:
    // PSP_HASHELP gives this page Help; the second page lacks it, so a Help click there is
    // refused.
    FirstPage() : CPropertyPage(110) { m_psp.dwFlags |= PSP_HASHELP; }
    std::string text = "start";
    int inits = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 111, text); }
    BOOL OnInitDialog() override
    {
        // Counts how often the page is built; a page is built only when first shown.
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnKillActive() override
    {
        CPropertyPage::OnKillActive();
        // Returning FALSE after the box keeps this page active, both for a tab change and for OK.
        if (text != "stay")
            return TRUE;
        AfxMessageBox("Not with this text.", MB_ICONSTOP);
        return FALSE;
    }
};

class SecondPage : public CPropertyPage
{
public:
    SecondPage() : CPropertyPage(120) {}
    int flag = 0;
    int inits = 0;
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 121, flag); }
    BOOL OnInitDialog() override
    {
        ++inits;
        return CPropertyPage::OnInitDialog();
    }
};

class Sheet : public CPropertySheet
{
public:
    Sheet() : CPropertySheet("Test sheet")
    {
        // PSH_NOAPPLYNOW leaves out the Apply button, so looking up ID_APPLY_NOW returns null.
        m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
        // The order of adding gives the indices: first is page 0, second is page 1 for the
        // script's page(1).
        AddPage(&first);
        AddPage(&second);
    }
    // Members are built before the constructor body runs, so AddPage receives pages that already
    // exist.
    FirstPage first;
    SecondPage second;
    int helps = 0;
    BOOL OnInitDialog() override
    {
        CPropertySheet::OnInitDialog();
        // The base builds the buttons, so the rename must come after it.
        GetDlgItem(IDOK)->SetWindowText("Fine");
        return TRUE;
    }
    void OnHelp() override
    {
        ++helps;
        // The test reads this path back from UiLastHelpRequest and the "help html 0 0" log line.
        HtmlHelp(nullptr, "/opt/help/book.chm::/topic.htm", HH_DISPLAY_TOPIC, 0);
    }
};

class CPropertySheetTest : public UiTest
{
protected:
    static void SetUpTestSuite() { AfxSetResourceHandle(LoadLibrary("xntestlib.dll")); }
};

} // namespace

TEST_F(CPropertySheetTest, LeaveCheckKeepsTheUserOnThePageForTabsAndOk)
{
    Sheet sheet;
    // Each refused leave of the first page (the tab and the OK) raises a box, which one of the two
    // msgbox scripts answers.
    UiScriptAdd("sheet 110",
                UiAnswer()
                    .set(111, "stay")
                    .page(1) // refused: the box below answers, the first page stays
                    .call([](CWnd& w) {
                        EXPECT_EQ(static_cast<CPropertySheet&>(w).GetActiveIndex(), 0);
                        EXPECT_EQ(static_cast<CPropertySheet&>(w).GetDlgItem(IDOK)
                                      ->GetWindowTextUtf8(),
                                  "Fine");
                        EXPECT_EQ(static_cast<CPropertySheet&>(w).GetDlgItem(ID_APPLY_NOW),
                                  nullptr);
                    })
                    .click(IDOK) // refused as well
                    .set(111, "go")
                    .click(IDHELP)
                    .page(1)
                    .check(121)
                    .click(IDHELP) // refused: the second page has no help
                    .click(IDOK));
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    UiScriptAdd("msgbox 0", UiAnswer().answer(IDOK));
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.first.text, "go");
    EXPECT_EQ(sheet.second.flag, 1);
    // Each page is built once, the second when page(1) first succeeds after "go".
    EXPECT_EQ(sheet.first.inits, 1);
    EXPECT_EQ(sheet.second.inits, 1) << "a page is built when it is first shown";
    // Only the Help click on the first page counts; the one on the second page is refused.
    EXPECT_EQ(sheet.helps, 1);
    EXPECT_EQ(UiLastHelpRequest().file, "/opt/help/book.chm::/topic.htm");
    EXPECT_THAT(logged("help"), ElementsAre("help html 0 0 \"/opt/help/book.chm::/topic.htm\""));
    EXPECT_EQ(logged("msgbox").size(), 2u);
    std::vector<std::string> steps = logged("step sheet 110");
    // "click 9" is IDHELP and "click 1" is IDOK; a refused step adds a line ending in "refused".
    EXPECT_THAT(steps, ElementsAre(HasSubstr("set 111 \"stay\""), "step sheet 110 page 1",
                                   "step sheet 110 page 1 refused", "step sheet 110 call",
                                   "step sheet 110 click 1", HasSubstr("set 111 \"go\""),
                                   "step sheet 110 click 9", "step sheet 110 page 1",
                                   "step sheet 110 check 121 1", "step sheet 110 click 9",
                                   "step sheet 110 click 9 refused", "step sheet 110 click 1"));
    EXPECT_THAT(logged("sheet 110"),
                ElementsAre("sheet 110 shown \"Test sheet\"", "sheet 110 ended 1"));
}

TEST_F(CPropertySheetTest, CancelAndUnvisitedPagesKeepTheirMembersAndAScreenshotIsKept)
{
    Sheet sheet;
    std::string png = artefact("desktop-test-sheet.png");
    // Removed first so the check below cannot read a file left by an earlier run.
    std::remove(png.c_str());
    UiScriptAdd("sheet 110", UiAnswer()
                                 .set(111, "changed")
                                 .call([&png](CWnd& w) { EXPECT_TRUE(UiGrabWindow(w, png)); })
                                 .click(IDCANCEL));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Cancel runs no exchange, and the second page was never built.
    EXPECT_EQ(sheet.first.text, "start");
    EXPECT_EQ(sheet.second.inits, 0);
    std::ifstream file(png, std::ios::binary);
    char magic[4] = {};
    file.read(magic, 4);
    // Bytes 1 to 3 of a PNG file spell "PNG".
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(CPropertySheetTest, FileDialogChecksTheChosenFile)
{
    std::string dir = artefact("");
    std::ofstream(dir + "pick.att") << "x";
    CFileDialog dlg(TRUE, "att", (dir + "\\.").c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    "Attribute Files (*.att)|*.att|All Files (*.*)|*.*||");
    // A folder and a missing file are refused; a name without extension gets "att".
    UiScriptAdd("file", UiAnswer().path(dir).path(dir + "missing.att").path(dir + "pick"));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), dir + "pick.att");
    // Five lines: three path steps plus two refusals.
    EXPECT_EQ(logged("step file").size(), 5u) << "three paths, two refused";
    UiScriptAdd("file", UiAnswer().cancel());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel leaves the path name empty.
    EXPECT_EQ(dlg.GetPathName(), "");
}

TEST_F(CPropertySheetTest, WaitCursorAndWinHelpAreLogged)
{
    {
        // Building the cursor logs "cursor wait" and leaving the block logs "cursor restored".
        CWaitCursor wait;
    }
    // HELP_CONTENTS appears as 3 in the log line.
    EXPECT_TRUE(WinHelp(nullptr, "lunotif.hlp", HELP_CONTENTS, 0));
    EXPECT_EQ(UiLastHelpRequest().kind, "winhelp");
    EXPECT_THAT(UiLogLines(), ElementsAre("cursor wait", "cursor restored",
                                          "help winhelp 3 0 \"lunotif.hlp\""));
}
