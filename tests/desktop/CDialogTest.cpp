/*
 * Runs dialog-layer code against templates from a resource library loaded once per suite, with
 * scripts from UiScriptAdd playing the user while a dialog or message box is open. TestDialog
 * records every command and list notification it receives, and it exchanges three members with
 * controls, so a test can check what reached the hooks and which members changed. After DoModal or
 * MessageBox returns, each test checks the result, the members, the recorded calls and the UI log
 * lines picked out by logged. The cases cover OK and Cancel, dialogs nobody answers, broken
 * templates, list views with owner-given texts, message boxes, and two threads asking at once.
 */
#include "Library.h"
#include "UiTest.h"

#include <fstream>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// The layer test template 100 of xntestlib: edit 101 (limit 5), multi-line 102 (limit 10),
// check 103, combo 104, list 105, button 106, OK and Cancel.
class TestDialog : public CDialog
{
public:
    // Template 100 of the loaded library gives the controls that the ids below name.
    TestDialog() : CDialog(100) {}

    // Starts as "ab" so the log can show the control's text before typing ("ab") and after OK
    // ("abcde").
    std::string name = "ab";
    int flag = 1;
    // Index 1 is logged as "beta" at the start; the script's choose(104, 2) moves it to "gamma".
    int choice = 1;
    // Every (id, code) pair OnCommand receives, in order, including those raised by the code's own
    // text changes; count reads it.
    std::vector<std::pair<UINT, UINT>> commands;
    // (notification code, iItem) for each list notification; a column click is recorded with item
    // -1.
    std::vector<std::pair<int, int>> notes;
    // When true, OnOK returns without ending the dialog, so a scripted OK click leaves it open.
    bool refuseOk = false;

    // The direction comes from dx: at start it writes the members into the controls, and on OK it
    // reads them back; Cancel does neither, so members keep their values.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 101, name);
        DDX_Check(dx, 103, flag);
        DDX_CBIndex(dx, 104, choice);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The cast holds only because control 105 of template 100 is a list view.
        auto* list = static_cast<CListCtrl*>(GetDlgItem(105));
        list->InsertItem(0, "one");
        list->SetItemText(0, 1, "1");
        // SortItems compares these item data values, not the texts: 22 for "two" and 11 for "one".
        list->SetItemData(0, 11);
        list->InsertItem(1, "two");
        list->SetItemData(1, 22);
        return TRUE;
    }
    void OnOK() override
    {
        // Skipping the base OnOK keeps the dialog open, so a script that only clicks OK runs out
        // of steps.
        if (!refuseOk)
            CDialog::OnOK();
    }
    BOOL OnCommand(UINT id, UINT code) override
    {
        // Recorded before any handling, so clicks the code handles itself and commands passed on
        // to the base are both counted.
        commands.emplace_back(id, code);
        if (id == 106 && code == BN_CLICKED) {
            // The Cancel test finds "set" as the last logged text of edit 101, which shows that
            // text set by code is logged like typed text.
            SetDlgItemText(101, "set");
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }
    BOOL OnNotify(UINT, int code, NMLISTVIEW* info) override
    {
        notes.emplace_back(code, info->iItem);
        if (code == LVN_ENDLABELEDIT)
            info->result = std::string(info->pszText) != "refused";
        return TRUE;
    }
    size_t count(UINT id, UINT code) const
    {
        return static_cast<size_t>(
            std::count(commands.begin(), commands.end(), std::make_pair(id, code)));
    }
};

class CDialogTest : public UiTest
{
protected:
    static void SetUpTestSuite()
    {
        // Loaded once for the whole suite; the ASSERT stops the suite's setup when the library is
        // missing.
        module = LoadLibrary("xntestlib.dll");
        ASSERT_NE(module, nullptr);
        // From here on, templates and message texts come from this module.
        AfxSetResourceHandle(module);
    }
    static HMODULE module;
};
HMODULE CDialogTest::module = nullptr;

} // namespace

TEST_F(CDialogTest, ScriptedUserActionsReachTheHooksAndOkExchangesData)
{
    TestDialog dlg;
    // The steps run in order on the open dialog: type into the edit, uncheck, choose index 2, type
    // 13 characters into the multi-line edit, look, then click OK (id 1).
    UiScriptAdd("dialog 100", UiAnswer()
                                  .set(101, "abcdefgh")
                                  .check(103, false)
                                  .choose(104, 2)
                                  .set(102, "0123456789ABC")
                                  .call([](CWnd& w) {
                                      auto& d = static_cast<CDialog&>(w);
                                      // The multi-line edit's limit of 10 cuts "0123456789ABC" to
                                      // its first ten characters.
                                      EXPECT_EQ(d.GetDlgItemTextUtf8(102), "0123456789");
                                  })
                                  .click(1));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Only the first five of "abcdefgh" fit, so OK reads back "abcde".
    EXPECT_EQ(dlg.name, "abcde") << "the edit's limit binds typing";
    EXPECT_EQ(dlg.flag, 0);
    EXPECT_EQ(dlg.choice, 2);
    // Code set the edit's text at initialisation (EN_CHANGE) but chose the combo item silently.
    EXPECT_GE(dlg.count(101, EN_CHANGE), 2u);
    EXPECT_EQ(dlg.count(104, CBN_SELCHANGE), 1u);
    EXPECT_EQ(dlg.count(103, BN_CLICKED), 1u);
    EXPECT_THAT(logged("dialog 100"),
                ElementsAre("dialog 100 shown \"Layer test\"", "dialog 100 ended 1"));
    EXPECT_THAT(logged("state 100 101"), ElementsAre("state 100 101 edit enabled \"ab\"",
                                                     "state 100 101 edit enabled \"abcde\""));
    EXPECT_THAT(logged("state 100 104"),
                ElementsAre("state 100 104 combo enabled #1 \"beta\"",
                            "state 100 104 combo enabled #2 \"gamma\""));
}

TEST_F(CDialogTest, CancelAndEscapeLeaveTheMembersAndCodeTextsNotify)
{
    TestDialog dlg;
    // Click 106 overwrites the typed "xyz" with "set", then click 2 is Cancel.
    UiScriptAdd("dialog 100", UiAnswer().set(101, "xyz").click(106).click(2));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel runs no exchange, so the typed text never reaches the member.
    EXPECT_EQ(dlg.name, "ab");
    EXPECT_EQ(dlg.count(106, BN_CLICKED), 1u);
    EXPECT_THAT(logged("state 100 101").back(), HasSubstr("\"set\""));
}

TEST_F(CDialogTest, ADialogNobodyAnswersEndsUnseenAndIsRecorded)
{
    // No person saw it: -1, never a Cancel, and its Cancel hooks do not run.
    TestDialog dlg;
    // No script is queued for dialog 100, so DoModal returns -1 and UiUnanswered lists it.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_THAT(UiUnanswered(), ElementsAre("dialog 100"));
    // No Cancel command reaches the hooks when a dialog ends unanswered.
    EXPECT_EQ(dlg.count(IDCANCEL, BN_CLICKED), 0u);
    EXPECT_THAT(logged("dialog 100 ended"), ElementsAre("dialog 100 ended -1"));
    // A dialog whose OK is refused outlives its steps: it ends unseen as well.
    UiScriptReset();
    dlg.refuseOk = true;
    // The click reaches OnOK, which refuses it; the dialog is still open when the steps run out.
    UiScriptAdd("dialog 100", UiAnswer().click(1));
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_THAT(UiUnanswered(), ElementsAre("dialog 100"));
    EXPECT_THAT(logged("unanswered"), ElementsAre("unanswered dialog 100 after its steps"));
    UiScriptReset();
    // The close box (Escape), as a person uses it, is the dialog's Cancel.
    UiScriptAdd("dialog 100", UiAnswer().set(101, "typed").cancel());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.count(IDCANCEL, BN_CLICKED), 1u);
}

TEST_F(CDialogTest, MissingOrBrokenTemplatesFailTheRun)
{
    // Id 999 has no template in the library, and template 130 has a control kind the parser
    // rejects; both give -1.
    CDialog missing(999);
    EXPECT_EQ(missing.DoModal(), -1);
    CDialog broken(130);
    EXPECT_EQ(broken.DoModal(), -1);
    EXPECT_THAT(logged("dialog 130 failed"), ElementsAre(HasSubstr("unknown control kind")));
}

TEST_F(CDialogTest, ListViewSelectionLabelEditAndSorting)
{
    TestDialog dlg;
    // Row 0's label is refused by OnNotify and row 1's accepted; column 1 exists, while column 2
    // does not and is refused.
    UiScriptAdd("dialog 100",
                UiAnswer()
                    .label(105, 0, "refused")
                    .label(105, 1, "deux")
                    .column(105, 1)
                    .column(105, 2) // no such column: refused
                    .call([](CWnd& w) {
                        auto* list = static_cast<CListCtrl*>(static_cast<CDialog&>(w).GetDlgItem(105));
                        EXPECT_EQ(list->GetItemTextUtf8(0, 0), "one") << "the owner refused it";
                        EXPECT_EQ(list->GetItemTextUtf8(1, 0), "deux");
                    })
                    .select(105, 1)
                    .call([](CWnd& w) {
                        auto* list = static_cast<CListCtrl*>(static_cast<CDialog&>(w).GetDlgItem(105));
                        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
                        EXPECT_EQ(list->GetSelectedCount(), 1u);
                        EXPECT_EQ(list->GetItemData(1), 22u);
                        EXPECT_EQ(list->GetItemTextUtf8(0, 1), "1");
                        // Descending by item data: 22 comes before 11, so "deux" moves to row 0
                        // and the selection moves with its row from 1 to 0.
                        list->SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : 1; },
                                        0);
                        EXPECT_EQ(list->GetItemTextUtf8(0, 0), "deux");
                        EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0) << "selection moves";
                        EXPECT_EQ(list->GetItemCount(), 2);
                        list->DeleteItem(1);
                        EXPECT_EQ(list->GetItemCount(), 1);
                    })
                    .click(2));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Selecting row 1 sends both an item change and a click for item 1.
    EXPECT_NE(std::find(dlg.notes.begin(), dlg.notes.end(), std::make_pair(LVN_ITEMCHANGED, 1)),
              dlg.notes.end());
    EXPECT_NE(std::find(dlg.notes.begin(), dlg.notes.end(), std::make_pair(NM_CLICK, 1)),
              dlg.notes.end());
    EXPECT_EQ(std::count(dlg.notes.begin(), dlg.notes.end(), std::make_pair(LVN_ENDLABELEDIT, 0)),
              1);
    // Exactly one column click: the click on the missing column sends no notification.
    EXPECT_EQ(std::count(dlg.notes.begin(), dlg.notes.end(), std::make_pair(LVN_COLUMNCLICK, -1)),
              1);
    // A refused step is logged twice: once as asked for, once with "refused" appended.
    EXPECT_THAT(logged("step dialog 100 column 105 2"),
                ElementsAre("step dialog 100 column 105 2", "step dialog 100 column 105 2 refused"));
}

// Many rows whose texts the owner gives (LPSTR_TEXTCALLBACK): the list asks for the texts of
// the rows it shows when it shows them, not for every row as it is inserted.
TEST_F(CDialogTest, ListViewAsksCallbackTextsOnlyForTheRowsItShows)
{
    // With 5000 rows, fewer than 400 requests can only mean that rows off screen were not asked
    // for.
    constexpr int rows = 5000;
    struct ManyRows : TestDialog {
        int asked = 0;
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            auto* list = static_cast<CListCtrl*>(GetDlgItem(105));
            for (int row = 0; row < rows; ++row) {
                // LPSTR_TEXTCALLBACK makes the list ask the owner for the text through
                // LVN_GETDISPINFO.
                list->InsertItem(row, LPSTR_TEXTCALLBACK, 0);
                // Item data is the row's first index, which the callback prints and the sort
                // compares.
                list->SetItemData(row, static_cast<DWORD_PTR>(row));
                list->SetItemText(row, 1, LPSTR_TEXTCALLBACK);
            }
            return TRUE;
        }
        BOOL OnNotify(UINT, int code, NMLISTVIEW* info) override
        {
            // Other notifications return FALSE and are neither counted nor recorded.
            if (code != LVN_GETDISPINFO)
                return FALSE;
            ++asked;
            // Writes "data/subitem", cut to the buffer the list offers, e.g. row 4321, subitem 1
            // gives "4321/1".
            std::snprintf(info->pszText, static_cast<size_t>(info->cchTextMax), "%ld/%d",
                          static_cast<long>(info->lParam), info->iSubItem);
            return TRUE;
        }
    } dlg;
    UiScriptAdd("dialog 100",
                UiAnswer()
                    .call([&](CWnd& w) {
                        // Grabbing the window draws it, which makes the visible rows ask for their
                        // texts.
                        EXPECT_TRUE(UiGrabWindow(w, artefact("list-many-rows.png")));
                        EXPECT_GT(dlg.asked, 0) << "the shown rows asked for their texts";
                        EXPECT_LT(dlg.asked, 400) << "only the shown rows ask";
                        auto* list = static_cast<CListCtrl*>(static_cast<CDialog&>(w).GetDlgItem(105));
                        EXPECT_EQ(list->GetItemCount(), rows);
                        // Reading the text of a row that is not on screen asks the callback for
                        // that row alone.
                        EXPECT_EQ(list->GetItemTextUtf8(4321, 1), "4321/1");
                        list->SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : 1; },
                                        0);
                        // After the descending sort, row 0 holds data 4999 and the last row holds
                        // 0.
                        EXPECT_EQ(list->GetItemTextUtf8(0, 0), "4999/0");
                        EXPECT_EQ(list->GetItemData(rows - 1), 0u);
                    })
                    .click(2));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(CDialogTest, MessageBoxesAnswerWithTheWindowsIds)
{
    struct Case {
        UINT type;
        const char* script; // answer given, or null for none
        int expected;
    };
    // The script gives the id of the button pressed, e.g. "6" answers IDYES, which a Yes/No box
    // has.
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, "1", IDOK},
        {MB_OKCANCEL, "2", IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, "6", IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "7", IDNO},
        {MB_ABORTRETRYIGNORE, "5", IDIGNORE},
        {MB_RETRYCANCEL | MB_SYSTEMMODAL | MB_TOPMOST, "4", IDRETRY},
        // A box nobody answers is no person's No, Cancel or OK: 0, and its text goes to
        // standard error.
        {MB_YESNO, nullptr, 0},
        {MB_OKCANCEL, nullptr, 0},
        {MB_OK, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Each case starts with no queued script and no unanswered record, so the size check below
        // sees only this box.
        UiScriptReset();
        if (c.script)
            UiScriptAdd("msgbox 0", UiAnswer().answer(std::atoi(c.script)));
        ::testing::internal::CaptureStderr();
        // On standard error the newline and the double space each become one space; the log keeps
        // them, with the newline written as \n.
        EXPECT_EQ(MessageBox(nullptr, "Text\non  two lines", "Caption", c.type), c.expected)
            << c.type;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.script ? "" : "Caption: Text on two lines\n") << c.type;
        EXPECT_EQ(UiUnanswered().size(), c.script ? 0u : 1u);
        char style[16];
        // The style is logged in hex, e.g. MB_OKCANCEL gives "0x1".
        std::snprintf(style, sizeof style, "0x%x", c.type);
        EXPECT_THAT(logged("msgbox 0"),
                    ElementsAre(std::string("msgbox 0 ") + style +
                                " \"Caption\" \"Text\\non  two lines\" answer " +
                                std::to_string(c.expected)));
    }
    UiScriptReset();
    // A box by message number takes its text from the resource module and answers its key.
    UiScriptAdd("msgbox 300", UiAnswer().answer(IDOK));
    EXPECT_EQ(AfxMessageBox(300, MB_ICONSTOP), IDOK);
    EXPECT_THAT(logged("msgbox 300").front(), HasSubstr("\"A box known by its number.\""));
    // A button the box does not have is refused, and the box then ends unanswered.
    UiScriptAdd("msgbox *", UiAnswer().answer(IDYES));
    EXPECT_EQ(AfxMessageBox("Any", MB_OKCANCEL), 0);
    EXPECT_EQ(UiUnanswered().size(), 1u);
    UiScriptReset();
}

TEST_F(CDialogTest, TwoThreadsAskingAtOnceAreServedOneAfterTheOther)
{
    // Two scripts for the same dialog, one for each time it is shown.
    UiScriptAdd("dialog 100", UiAnswer().click(1));
    UiScriptAdd("dialog 100", UiAnswer().click(2));
    INT_PTR results[2] = {0, 0};
    bool onUiThread[2] = {true, true};
    std::thread workers[2];
    for (int i = 0; i < 2; ++i) {
        workers[i] = std::thread([&, i] {
            // Both workers must see that they are not the UI thread; the dialogs are asked for
            // from other threads.
            onUiThread[i] = UiIsUiThread();
            TestDialog dlg;
            results[i] = dlg.DoModal();
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_FALSE(onUiThread[0] || onUiThread[1]);
    // Which thread gets which script is not fixed, so only the sum is checked: one OK (1), one
    // Cancel (2).
    EXPECT_EQ(results[0] + results[1], IDOK + IDCANCEL);
    // The second dialog is shown only after the first has ended.
    std::vector<std::string> lines = logged("dialog 100");
    // Four lines in shown/ended/shown/ended order prove the two dialogs never overlapped.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], HasSubstr("shown"));
    EXPECT_THAT(lines[1], HasSubstr("ended"));
    EXPECT_THAT(lines[2], HasSubstr("shown"));
    EXPECT_THAT(lines[3], HasSubstr("ended"));
}
