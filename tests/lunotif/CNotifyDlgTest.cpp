// The receiver's dialog on the desktop layer, listening on port 25 of a network namespace of
// the test's own: real clients deliver to it, and the program itself refuses to start a second
// time.
#include "CNotifyDlg.h"
#include "CNotifyApp.h"
#include "FaultHooks.h"
#include "ReceiverTestSupport.h"

#include "Library.h"
#include "PrivateNetwork.h"
#include "TempWorkspace.h"
#include "UiTest.h"
#include "WindowTitles.h"

#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace
{

class NotifyDlgTest : public UiTest
{
protected:
    static void SetUpTestSuite()
    {
        isolated = enterPrivateNetwork(why);
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
        resources = LoadLibrary("lunotifres.dll");
        AfxSetResourceHandle(resources);
        UiRun([] { TrackTopLevelWindows(); });
    }

    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(isolated) << "a private network namespace is needed: " << why;
        ASSERT_NE(resources, nullptr);
        ws.setEnv("XN_WINDOW_TITLES", ws.path("titles").c_str());
    }

    // Delivers one mail with Python's smtplib while the dialog serves it.
    int mail(const std::string& text)
    {
        ws.write("client.py", "import smtplib\ns = smtplib.SMTP('127.0.0.1', 25)\n"
                              "s.sendmail('server@print', ['user@desk'], '''" +
                                  text + "''')\ns.quit()\n");
        return runWhilePumping({"python3", ws.path("client.py")}, ws.path("client.out"));
    }

    static std::string shown(CWnd& dialog)
    {
        return static_cast<CDialog&>(dialog)
            .GetDlgItem(CNotifyDlg::IDC_MESSAGE)
            ->GetWindowTextUtf8();
    }

    // The close box, as a user clicks it: the dialog asks first.
    static void closeBox(CWnd& dialog) { static_cast<CDialog&>(dialog).OnCommand(IDCANCEL, 0); }

    static inline bool isolated = false;
    static inline std::string why;
    static inline HMODULE resources = nullptr;
    TempWorkspace ws;
};

TEST_F(NotifyDlgTest, ShowsEachMailOnTopOfTheEarlierOnes)
{
    std::vector<std::string> texts;
    bool minimised = false, hidden = false, shownAgain = false;
    UiScriptAdd(
        "dialog 102",
        UiAnswer()
            .call([&](CWnd& dialog) {
                texts.push_back(shown(dialog));
                EXPECT_EQ(mail("Subject: 1\r\n\r\nJob 1 printed.\r\n"), 0);
                texts.push_back(shown(dialog));
                ws.write("mail.txt", "Subject: 2\r\n\r\nJob 2 held.\r\n");
                EXPECT_EQ(runWhilePumping({"curl", "-sS", "smtp://127.0.0.1", "--mail-from", "a@b",
                                           "--mail-rcpt", "c@d", "-T", ws.path("mail.txt")},
                                          ws.path("curl.out")),
                          0)
                    << ws.read("curl.out");
                texts.push_back(shown(dialog));
                UiGrabWindow(dialog, artefact("lunotif-messages.png"));
            })
            .click(IDOK)
            .call([&](CWnd& dialog) {
                minimised = dialog.widget()->isMinimized();
                texts.push_back(shown(dialog));
                EXPECT_EQ(mail("Subject: 3\r\n\r\nJob 3 done.\r\n"), 0);
                texts.push_back(shown(dialog));
                static_cast<CNotifyDlg&>(dialog).OnSysCommand(CNotifyDlg::IDM_HIDE);
                hidden = !dialog.widget()->isVisible();
                texts.push_back(shown(dialog));
                EXPECT_EQ(mail("Subject: 4\r\n\r\nJob 4 done.\r\n"), 0);
                shownAgain = dialog.widget()->isVisible();
                texts.push_back(shown(dialog));
            })
            .click(IDHELP)
            .call(closeBox)
            .call([&](CWnd& dialog) {
                // Still listening after the user said No.
                EXPECT_EQ(mail("Subject: 5\r\n\r\nJob 5 done.\r\n"), 0);
                texts.push_back(shown(dialog));
            })
            .call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDNO));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("/sys/helpto~1.hlp");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    const std::string initial = "No message from the Lumaset Manager server has arrived yet.";
    EXPECT_EQ(texts, (std::vector<std::string>{
                         initial,
                         "Job 1 printed.\n\n\n" + initial,
                         "Job 2 held.\n\n\nJob 1 printed.\n\n\n" + initial,
                         "",
                         "Job 3 done.\n",
                         "",
                         "Job 4 done.\n",
                         "Job 5 done.\n\n\nJob 4 done.\n",
                     }));
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    UiHelpRequest help = UiLastHelpRequest();
    EXPECT_EQ(help.kind, "winhelp");
    EXPECT_EQ(help.file, "/sys/helpto~1.hlp");
    EXPECT_EQ(help.command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(help.data, 17u);
    EXPECT_THAT(logged("msgbox 223"), ::testing::ElementsAre(::testing::HasSubstr("answer 7"),
                                                             ::testing::HasSubstr("answer 6")));

    // The port is free again once the dialog has gone.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(25);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(s);
}

// The program refuses to start while a receiver's window, or the RQM receiver's, is up, and
// starts when neither is.
TEST_F(NotifyDlgTest, OneReceiverPerDesktop)
{
    struct Run {
        int exitCode;
        std::string log;
    };
    auto runProgram = [&](const std::string& script) {
        ws.write("script", script);
        std::remove(ws.path("log").c_str());
        int rc = runWhilePumping({XN_BINARY_DIR "/lunotif"}, ws.path("lunotif.out"),
                                 {{"XN_UI_SCRIPT", ws.path("script")},
                                  {"XN_UI_LOG", ws.path("log")},
                                  {"QT_QPA_PLATFORM", "offscreen"}});
        // Its Qt objects end on the thread that owns them: Qt has nothing to say at exit.
        const std::string output = ws.read("lunotif.out");
        EXPECT_EQ(output.find("QObject::"), std::string::npos) << output;
        return Run{rc, ws.read("log")};
    };
    std::vector<Run> runs;
    UiScriptAdd("dialog 102",
                UiAnswer()
                    .call([&](CWnd&) { runs.push_back(runProgram("msgbox 219: answer 1\n")); })
                    .call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("help");
        dialog.DoModal();
    }
    int rqm = 0;
    RegisterWindowTitle(&rqm, "RQM Message");
    runs.push_back(runProgram("msgbox 221: answer 1\n"));
    UnregisterWindowTitle(&rqm);
    runs.push_back(runProgram("dialog 102: state; cancel\nmsgbox 223: answer 6\n"));

    ASSERT_EQ(runs.size(), 3u);
    for (const Run& run : runs)
        EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(runs[0].log.find("msgbox 219 0x0 \"Lumaset Manager Message\" \"The Lumaset Manager "
                               "message receiver is already running.\" answer 1"),
              std::string::npos)
        << runs[0].log;
    EXPECT_NE(runs[1].log.find("msgbox 221 "), std::string::npos) << runs[1].log;
    for (int i : {0, 1})
        EXPECT_EQ(runs[i].log.find("dialog 102 shown"), std::string::npos) << runs[i].log;
    EXPECT_NE(runs[2].log.find("dialog 102 shown \"Lumaset Manager Message\""), std::string::npos)
        << runs[2].log;
    EXPECT_NE(runs[2].log.find("msgbox 223"), std::string::npos) << runs[2].log;
    EXPECT_NE(runs[2].log.find("dialog 102 ended 2"), std::string::npos) << runs[2].log;
}

// Without sockets the receiver says so and ends before its window opens.
TEST_F(NotifyDlgTest, NoSocketsNoReceiver)
{
    UiScriptAdd("msgbox 222", UiAnswer().answer(IDOK));
    PlatformFailNext("winsock.startup", WSASYSNOTREADY);
    CNotifyApp app;
    EXPECT_FALSE(app.InitInstance());
    PlatformClearFailures();
    EXPECT_THAT(logged("msgbox 222"), ::testing::ElementsAre(::testing::HasSubstr(
                                          "\"Lumaset Manager Message\" \"The "
                                          "network sockets could not be started")));
    EXPECT_TRUE(logged("dialog").empty());
}

// With port 25 taken the dialog opens all the same, without a message, and receives nothing.
TEST_F(NotifyDlgTest, OpensSilentlyWhenThePortIsTaken)
{
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(25);
    int on = 1; // earlier tests' connections may linger on the port
    setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    UiScriptAdd("dialog 102", UiAnswer().state().call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("help");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.OpenSessions().empty());
    }
    EXPECT_EQ(logged("msgbox").size(), 1u) << "only the close confirmation";
    close(taken);
}

} // namespace
