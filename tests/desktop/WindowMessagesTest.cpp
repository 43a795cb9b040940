// The help key of dialogs and sheets, message-filter hooks, registered and posted messages, and
// the foreground window.
#include "Library.h"
#include "Threads.h"
#include "UiTest.h"

using ::testing::ElementsAre;

namespace
{

// Template 140 of xntestlib: edit 141, list 142, OK, Cancel and Help (9).
class HelpDialog : public CDialog
{
public:
    HelpDialog() : CDialog(140) {}
    int helps = 0;
    std::vector<UINT> received;
    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id == IDHELP && code == BN_CLICKED) {
            ++helps;
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back(message);
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

class Page : public CPropertyPage
{
public:
    explicit Page(UINT id, bool help) : CPropertyPage(id)
    {
        if (help)
            m_psp.dwFlags |= PSP_HASHELP;
    }
};

class HelpSheet : public CPropertySheet
{
public:
    HelpSheet() : CPropertySheet("Help sheet")
    {
        m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
        AddPage(&first);
        AddPage(&second);
    }
    Page first{110, true};
    Page second{120, false};
    int helps = 0;
    void OnHelp() override { ++helps; }
};

// The newest hook sees the key first; each records what it saw and takes F1 when told to.
UINT postedMessage = 0;
HHOOK older = nullptr, newer = nullptr;
std::vector<std::string> seen;
bool newerTakes = false;
bool olderTakes = false;

LRESULT olderHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    seen.push_back("older " + std::to_string(msg->wParam));
    if (olderTakes && code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN &&
        msg->wParam == VK_F1) {
        PostMessage(GetAncestor(msg->hwnd, GA_ROOT), postedMessage, 7, 8);
        return TRUE;
    }
    return CallNextHookEx(older, code, wParam, lParam);
}

LRESULT newerHook(int code, WPARAM wParam, LPARAM lParam)
{
    seen.push_back("newer");
    if (newerTakes)
        return TRUE;
    return CallNextHookEx(newer, code, wParam, lParam);
}

class WindowMessagesTest : public UiTest
{
protected:
    static void SetUpTestSuite() { AfxSetResourceHandle(LoadLibrary("xntestlib.dll")); }
};

TEST_F(WindowMessagesTest, HelpKeyDoesWhatTheHelpButtonDoes)
{
    // From an edit and from a list view; not while the Help button is disabled.
    HelpDialog dialog;
    UiScriptAdd(
        "dialog 140",
        UiAnswer()
            .key(141, VK_F1)
            .key(142, VK_F1)
            .call([](CWnd& w) { static_cast<CDialog&>(w).GetDlgItem(IDHELP)->EnableWindow(FALSE); })
            .key(141, VK_F1)
            .click(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.helps, 2);

    // A sheet's Help: only on a page that has help.
    HelpSheet sheet;
    UiScriptAdd("sheet 110", UiAnswer().key(111, VK_F1).page(1).key(121, VK_F1).click(IDCANCEL));
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.helps, 1);
    EXPECT_THAT(logged("step sheet 110 key"),
                ElementsAre("step sheet 110 key 111 112", "step sheet 110 key 121 112"));
}

TEST_F(WindowMessagesTest, HooksSeeTheHelpKeyFirstAndPostedMessagesReachTheWindow)
{
    postedMessage = RegisterWindowMessage("Print Manager Help Message");
    EXPECT_GE(postedMessage, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("print manager help message"), postedMessage);
    EXPECT_NE(RegisterWindowMessage("Another Message"), postedMessage);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(SetWindowsHookEx(0, olderHook, nullptr, GetCurrentThreadId()), nullptr);

    HelpDialog dialog;
    seen.clear();
    UiScriptAdd(
        "dialog 140",
        UiAnswer()
            .call([](CWnd&) {
                older = SetWindowsHookEx(WH_MSGFILTER, olderHook, nullptr, GetCurrentThreadId());
                newer = SetWindowsHookEx(WH_MSGFILTER, newerHook, nullptr, GetCurrentThreadId());
                // A hook of another thread never sees this thread's keys.
                SetWindowsHookEx(WH_MSGFILTER, newerHook, nullptr, 0xFFFFFFF0u);
            })
            .key(141, VK_F1) // both pass it on: the Help button gets it
            .call([](CWnd&) { olderTakes = true; })
            .key(141, VK_F1) // the older hook takes it and posts the message
            .call([](CWnd&) { newerTakes = true; })
            .key(141, VK_F1) // the newer takes it: the older never sees it
            .call([](CWnd&) {
                UnhookWindowsHookEx(newer);
                UnhookWindowsHookEx(older);
            })
            .key(141, VK_F1) // no hooks: the Help button again
            .click(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.helps, 2);
    EXPECT_THAT(seen, ElementsAre("newer", "older 112", "newer", "older 112", "newer"));
    EXPECT_THAT(dialog.received, ElementsAre(postedMessage));
    // A dialog whose run has ended gets nothing more.
    EXPECT_TRUE(PostMessage(dialog.GetSafeHwnd(), postedMessage, 0, 0));
    UiRun([] {});
    UiRun([] {});
    EXPECT_THAT(dialog.received, ElementsAre(postedMessage));
    EXPECT_FALSE(UnhookWindowsHookEx(older));
    EXPECT_FALSE(PostMessage(nullptr, postedMessage, 0, 0));
}

TEST_F(WindowMessagesTest, AWindowBroughtToTheFrontIsTheForegroundWindow)
{
    CModelessDialog window(140);
    ASSERT_TRUE(UiCall([&] { return window.Create(); }));
    UiRun([&] { window.SetForegroundWindow(); });
    // The activation arrives through the event loop, as a person's click would.
    HWND front = nullptr;
    for (int i = 0; i < 100 && !front; ++i)
        front = GetForegroundWindow();
    EXPECT_EQ(front, window.GetSafeHwnd());
    EXPECT_THAT(logged("foreground"), ElementsAre("foreground \"Help test\""));
    UiRun([&] { window.DestroyWindow(); });
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

} // namespace
