// The script file and the log file that child processes are driven and read through: this
// binary sets XN_UI_SCRIPT and XN_UI_LOG before its first window, as a parent would.
#include "Library.h"
#include "TempWorkspace.h"
#include "UiTest.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{

// The edit 101 of template 100 is bound to name, and the check box 103 to flag. Once the dialog
// ends with OK, the script's set and check steps can be read from these members.
class ScriptDialog : public CDialog
{
public:
    ScriptDialog() : CDialog(100) {}
    std::string name;
    int flag = 0;
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 101, name);
        DDX_Check(dx, 103, flag);
    }
};

} // namespace

TEST(UiScriptTest, AScriptFileAnswersWindowsAndTheLogFileShowsThem)
{
    TempWorkspace ws;
    // A key such as "dialog 100:" is followed by steps separated by ';'. The quoted text holds a
    // ';' and an escaped quote, so a separator inside quotes must not split the step. The '#' line
    // and the blank line must load without error.
    ws.write("script", "# answers\n"
                       "dialog 100: set 101 \"a;\\\"b\"; check 103; state; click 1\n"
                       "\n"
                       "msgbox 300: answer 2\n");
    ws.setEnv("XN_UI_SCRIPT", ws.path("script").c_str());
    ws.setEnv("XN_UI_LOG", ws.path("log").c_str());
    // The templates for dialog 100 and message box 300 come from this library.
    AfxSetResourceHandle(LoadLibrary("xntestlib.dll"));

    ScriptDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The escapes are undone, and the ';' stays inside the text.
    EXPECT_EQ(dlg.name, "a;\"b");
    EXPECT_EQ(dlg.flag, 1);
    // "answer 2" makes the box return 2, which is IDCANCEL.
    EXPECT_EQ(AfxMessageBox(300, MB_OKCANCEL), IDCANCEL);
    // Each answer is used once. The second box finds none, returns 0 and is listed as unanswered.
    EXPECT_EQ(AfxMessageBox(300, MB_OKCANCEL), 0) << "nothing left: no one's answer";
    EXPECT_THAT(UiUnanswered(), ElementsAre("msgbox 300"));

    std::vector<std::string> lines = ws.lines("log");
    // The log file holds exactly the lines kept in memory, in the same order.
    EXPECT_EQ(lines, UiLogLines());
    EXPECT_THAT(lines, ::testing::Contains("dialog 100 shown \"Layer test\""));
    EXPECT_THAT(lines, ::testing::Contains("step dialog 100 set 101 \"a;\\\"b\""));
    EXPECT_THAT(lines, ::testing::Contains("state 100 103 check enabled on \"Flag\""));
    // The box's style flags are logged in hex; MB_OKCANCEL is 0x1.
    EXPECT_THAT(lines, ::testing::Contains(HasSubstr("msgbox 300 0x1 ")));
    EXPECT_THAT(lines, ::testing::Contains("unanswered msgbox 300"));
}

TEST(UiScriptTest, MalformedScriptsAreRefusedWithTheLine)
{
    struct Case {
        const char* text;
        std::string why;
    };
    // Every bad-key message ends with the list of the keys that are accepted.
    const std::string keys = " (dialog ID, sheet ID, msgbox ID, msgbox *, frame ID, file or menu)";
    const Case cases[] = {
        {"dialog 100 click 1", "line 1: no \":\" after the key (\"KEY: STEP; STEP\")"},
        {"\nwindow 100: click 1", "line 2: bad key \"window 100\"" + keys},
        {"dialog x: click 1", "line 1: bad key \"dialog x\"" + keys},
        {"dialog 100: press 1",
         "line 1: bad step \"press 1\": \"press\" is no step (set, check, choose, click, focus, "
         "page, select, label, column, key, answer, path, cancel, state)"},
        {"dialog 100: set 101", "line 1: bad step \"set 101\": it is written set ID \"TEXT\""},
        {"dialog 100: set 101 \"open",
         "line 1: bad step \"set 101 \"open\": it is written set ID \"TEXT\""},
        {"# answers\ndialog 100: click 1; click 1 2",
         "line 2: bad step \"click 1 2\": it is written click ID"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(UiScriptLoad(c.text, error)) << c.text;
        EXPECT_EQ(error, c.why) << c.text;
    }
    // In the last case, the valid "click 1" before the bad step is not queued either, so a script
    // with any bad line is refused whole.
    EXPECT_TRUE(UiScriptLeft().empty()) << "a refused script queues nothing";
}
