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
#include "VirtualDisplay.h"
#include "WindowTitles.h"

#include <QAction>
#include <QWidget>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// A client connection to port 25 of this machine; -1 when none could be made.
int connectSmtp()
{
    // The address is loopback in whatever network namespace this process has entered, so it
    // reaches the receiver under test and no other one.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(25);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// The next line the peer sends, "" at its end, "(silent)" when nothing comes within the time.
std::string replyLine(int s, int milliseconds)
{
    // Bytes are read one at a time so that a call never takes bytes of the line after it. Each
    // byte may wait up to the given milliseconds. The last two characters are dropped as the
    // "\r\n", so "220 x\r\n" gives "220 x". A peer that closes before sending anything gives "",
    // which later checks treat as closed.
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd ready{s, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0)
            return "(silent)";
        if (recv(s, &c, 1, 0) != 1)
            return line;
        line += c;
    }
    return line.substr(0, line.size() - 2);
}

// Tests the dialog itself on the desktop layer, and the built program as a child process; each
// dialog is driven by scripted UI answers queued with UiScriptAdd before DoModal runs.
class NotifyDlgTest : public UiTest
{
protected:
    static void SetUpTestSuite()
    {
        isolated = enterPrivateNetwork(why);
        // Sockets are started once for the suite with version 1.1 requested, and the resource
        // library is made the resource handle so the dialog and message boxes the tests script can
        // be loaded.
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
        // Each test gets its own window-titles path in its own workspace, and this process's
        // titles are tracked from suite setup on; the single-instance test relies on both.
        ws.setEnv("XN_WINDOW_TITLES", ws.path("titles").c_str());
    }

    // Delivers one mail with Python's smtplib while the dialog serves it.
    int mail(const std::string& text)
    {
        // The text goes verbatim into a triple-quoted Python literal, so it must not contain three
        // single quotes in a row.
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
                // mail() and curl both run while events are pumped, so the dialog serves them from
                // inside this scripted step.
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
                // Item 16 as a user reaches it: the window's context menu.
                QAction* hide = nullptr;
                for (QAction* action : dialog.widget()->actions())
                    if (action->text() == "Hide the receiver")
                        hide = action;
                ASSERT_NE(hide, nullptr);
                EXPECT_EQ(dialog.widget()->contextMenuPolicy(), Qt::ActionsContextMenu);
                // Triggering the action the way the context menu would, after checking that the
                // menu is built from the window's actions.
                hide->trigger();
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
        // The constructor's argument is the help file that the Help button passes on, as checked
        // after the dialog ends.
        CNotifyDlg dialog("/sys/helpto~1.hlp");
        // The close confirmations are answered No first, so the dialog stays and keeps listening,
        // then Yes, which ends it with IDCANCEL.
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
    // The log records the two close confirmations in the order they were answered, No then Yes.
    EXPECT_THAT(logged("msgbox 223"), ::testing::ElementsAre(::testing::HasSubstr("answer 7"),
                                                             ::testing::HasSubstr("answer 6")));

    // The port is free again once the dialog has gone.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(25);
    int on = 1;
    // Address reuse lets the bind ignore connections from the mails above that may still linger on
    // the port, so a failure can only mean a listener is still bound.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    close(s);
}

// The program refuses to start while a receiver's window, or the RQM receiver's, is up, and
// starts when neither is.
TEST_F(NotifyDlgTest, OneReceiverPerDesktop)
{
    // A child run's exit code and the UI log it wrote.
    struct Run {
        int exitCode;
        std::string log;
    };
    auto runProgram = [&](const std::string& script) {
        ws.write("script", script);
        // The old log is removed so that each run's checks see only what that run wrote.
        std::remove(ws.path("log").c_str());
        // The child runs the built program offscreen, answering its windows from the script file
        // and logging each one to the log file.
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
    // The first run starts while this process's dialog is open, so the child must refuse with
    // message box 219 and never show its own dialog.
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
    // Registering a window titled "RQM Message" stands in for the other receiver; the second run
    // must refuse with message box 221, and the title is gone again before the third run.
    RegisterWindowTitle(&rqm, "RQM Message");
    runs.push_back(runProgram("msgbox 221: answer 1\n"));
    UnregisterWindowTitle(&rqm);
    // With no receiver window up, the third run shows its dialog, is cancelled, confirms the
    // close, and logs that its dialog ended with 2.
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
    // The next sockets start-up fails, so InitInstance must show message box 222 and return false
    // before any dialog is created; the failure is cleared so later tests start sockets normally.
    PlatformFailNext("winsock.startup", WSASYSNOTREADY);
    CNotifyApp app;
    EXPECT_FALSE(app.InitInstance());
    PlatformClearFailures();
    EXPECT_THAT(logged("msgbox 222"), ::testing::ElementsAre(::testing::HasSubstr(
                                          "\"Lumaset Manager Message\" \"The "
                                          "network sockets could not be started")));
    EXPECT_TRUE(logged("dialog").empty());
}

// With port 25 taken the dialog opens all the same, without a message box; its message area
// and standard error say why nothing can arrive.
TEST_F(NotifyDlgTest, SaysWhyNothingArrivesWhenThePortIsTaken)
{
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(25);
    int on = 1; // earlier tests' connections may linger on the port
    setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // This socket holds port 25 for the whole test, so both the dialog below and the child program
    // fail to listen.
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    std::string text;
    UiScriptAdd(
        "dialog 102",
        UiAnswer().state().call([&](CWnd& dialog) { text = shown(dialog); }).call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("help");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // With no listener, no session can have been opened.
        EXPECT_TRUE(dialog.OpenSessions().empty());
    }
    // The port failure is shown in the message area, not in a box, so the close confirmation is
    // the one box logged.
    EXPECT_EQ(logged("msgbox").size(), 1u) << "only the close confirmation";
    for (const char* part : {"port 25", "another program holds it", "CAP_NET_BIND_SERVICE"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;

    // The child program, run with the port still held, writes the same reason to its output before
    // its scripted cancel and confirmation.
    ws.write("script", "dialog 102: state; cancel\nmsgbox 223: answer 6\n");
    EXPECT_EQ(runWhilePumping({XN_BINARY_DIR "/lunotif"}, ws.path("lunotif.out"),
                              {{"XN_UI_SCRIPT", ws.path("script")},
                               {"XN_UI_LOG", ws.path("log")},
                               {"QT_QPA_PLATFORM", "offscreen"}}),
              0);
    EXPECT_NE(ws.read("lunotif.out")
                  .find("lunotif: No message can arrive: port 25 of this machine "
                        "could not be opened (another program holds it)"),
              std::string::npos)
        << ws.read("lunotif.out");
    close(taken);
}

// The window keeps the newest messages up to its bound and says that older ones were dropped.
TEST_F(NotifyDlgTest, ShowsTheNewestMessagesUpToABound)
{
    std::vector<std::string> texts;
    UiScriptAdd("dialog 102", UiAnswer()
                                  .call([&](CWnd& window) {
                                      auto& dialog = static_cast<CNotifyDlg&>(window);
                                      // Forty messages of about 32,000 bytes each go far past the
                                      // bound, so the oldest must be dropped. The size checks
                                      // allow the note and its separator above the bound, and up
                                      // to one whole message below it, since messages are dropped
                                      // whole.
                                      for (int i = 0; i < 40; ++i)
                                          dialog.AddMessage("Message " + std::to_string(i) +
                                                            std::string(32000, '.') + "\r\n");
                                      texts.push_back(shown(window));
                                  })
                                  .click(IDOK)
                                  .call([&](CWnd& window) {
                                      // OK has cleared the window, so the next message stands
                                      // alone, without the dropped-messages note or the initial
                                      // text.
                                      static_cast<CNotifyDlg&>(window).AddMessage("Alone\r\n");
                                      texts.push_back(shown(window));
                                  })
                                  .call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("help");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    ASSERT_EQ(texts.size(), 2u);
    const std::string& many = texts[0];
    const std::string note = "(Older messages were dropped.)";
    EXPECT_LE(many.size(), CNotifyDlg::MaxShownText + note.size() + 2);
    EXPECT_GT(many.size(), CNotifyDlg::MaxShownText - 40000);
    EXPECT_EQ(many.rfind("Message 39.", 0), 0u);
    EXPECT_EQ(many.substr(many.size() - note.size()), note);
    EXPECT_EQ(many.find("Message 0."), std::string::npos);
    EXPECT_EQ(many.find("No message from the Lumaset"), std::string::npos);
    EXPECT_EQ(texts[1], "Alone\n");
}

// A sender that drips its bytes faster than the idle time-out still loses its session at the end
// of a session's life, told so with "421"; the next sender is served.
TEST_F(NotifyDlgTest, ADrippingSenderIsClosedAtTheEndOfItsSessionsLife)
{
    // With a two-second idle time-out and a three-second life, a byte every quarter second keeps
    // the session from ever going idle, so only the end of its life can close it.
    ws.setEnv("XN_SMTP_IDLE_SECONDS", "2");
    ws.setEnv("XN_SMTP_LIFETIME_SECONDS", "3");
    // One byte of "NOOP\r\n" every quarter second, for 25 seconds at most; every line it was
    // sent is printed once the receiver closed the connection.
    ws.write("drip.py", "import select, socket\n"
                        "s = socket.create_connection(('127.0.0.1', 25), timeout=20)\n"
                        "got = b''\n"
                        "for i in range(100):\n"
                        "    try:\n"
                        "        s.send(b'NOOP\\r\\n'[i % 6:i % 6 + 1])\n"
                        "    except OSError:\n"
                        "        break\n"
                        "    if select.select([s], [], [], 0.25)[0]:\n"
                        "        try:\n"
                        "            data = s.recv(4096)\n"
                        "        except OSError:\n"
                        "            break\n"
                        "        if not data:\n"
                        "            break\n"
                        "        got += data\n"
                        "print(got.decode(), end='')\n");
    std::vector<std::string> dripped;
    std::string after;
    UiScriptAdd(
        "dialog 102",
        UiAnswer()
            .call([&](CWnd& dialog) {
                EXPECT_EQ(runWhilePumping({"python3", ws.path("drip.py")}, ws.path("drip.out")), 0)
                    << ws.read("drip.out");
                // The output is split at "\n" only, so each reply line keeps its "\r", as the
                // expected lines show.
                dripped = ws.lines("drip.out");
                // After the dripping sender has been closed, an ordinary mail must still be served
                // and shown on top.
                EXPECT_EQ(mail("Subject: 1\r\n\r\nServed.\r\n"), 0) << ws.read("client.out");
                after = shown(dialog);
            })
            .call(closeBox));
    UiScriptAdd("msgbox 223", UiAnswer().answer(IDYES));
    {
        CNotifyDlg dialog("help");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    ASSERT_GE(dripped.size(), 3u) << ::testing::PrintToString(dripped);
    EXPECT_EQ(dripped.front(), "220 127.0.0.1 Simple Mail Transfer Service Ready\r");
    EXPECT_EQ(dripped[1], "250 OK\r") << "the dripped commands were answered";
    EXPECT_EQ(dripped.back(),
              "421 127.0.0.1 Service not available, closing transmission channel\r");
    EXPECT_EQ(after.rfind("Served.\n", 0), 0u) << after;
}

// Run as a user runs it (on a display) with few descriptors, idle connections holding them all:
// the receiver turns further connections away with "421" instead of leaving them waiting while
// it spins, closes the idle sessions after its time-out, and then takes mail again.
TEST_F(NotifyDlgTest, OutOfDescriptorsItTurnsConnectionsAwayAndRecovers)
{
    // A real display makes the program run as a user runs it, not offscreen.
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    const std::string& name = display.name();
    // The shell lowers the descriptor limit to 64 and then replaces itself with the program,
    // passed as $0, so the limit applies to the receiver itself.
    pid_t receiver =
        spawnWith({"sh", "-c", "ulimit -n 64 && exec \"$0\"", XN_BINARY_DIR "/lunotif"},
                  ws.path("lunotif.out"),
                  {{"DISPLAY", name},
                   {"QT_QPA_PLATFORM", "xcb"},
                   {"XN_SMTP_IDLE_SECONDS", "2"},
                   {"XN_WINDOW_TITLES", ws.path("titles")}});
    ASSERT_GT(receiver, 0);
    // Until it greets or ends: a receiver under the thread sanitizer on a loaded machine may
    // take most of a minute to listen.
    std::string greeting = "(none)";
    int status = 0;
    bool ended = false;
    // Up to 1200 probes, 100 ms apart, gives about two minutes. The loop stops early if the
    // receiver ends or a probe is greeted with "220 ", and each probe is closed at once so it
    // holds no descriptor.
    for (int i = 0; i < 1200 && !ended && greeting.rfind("220 ", 0) != 0; ++i) {
        usleep(100000);
        ended = waitpid(receiver, &status, WNOHANG) == receiver;
        int probe = connectSmtp();
        if (probe >= 0) {
            greeting = replyLine(probe, 2000);
            close(probe);
        }
    }
    ASSERT_EQ(greeting.rfind("220 ", 0), 0u)
        << greeting << (ended ? " (the receiver ended)" : " (after two minutes)") << "\n"
        << ws.read("lunotif.out");

    std::vector<int> greeted;
    int turnedAway = 0, silent = 0;
    // Greeted connections are kept open, so the receiver's 64 descriptors fill up. Every later
    // connection must be refused at once with the host-less 421 line, and no connection may go
    // unanswered for five seconds.
    for (int i = 0; i < 100; ++i) {
        int s = connectSmtp();
        ASSERT_GE(s, 0);
        const std::string line = replyLine(s, 5000);
        if (line.rfind("220 ", 0) == 0) {
            greeted.push_back(s);
            continue;
        }
        if (line == "421 Service not available, closing transmission channel")
            ++turnedAway;
        else
            ++silent;
        close(s);
    }
    EXPECT_GT(greeted.size(), 0u);
    EXPECT_GT(turnedAway, 0);
    EXPECT_EQ(silent, 0);
    // Each held session, idle past the two-second time-out, is told 421 with the host and then
    // closed, which replyLine reports as "".
    for (int s : greeted) {
        EXPECT_EQ(replyLine(s, 10000),
                  "421 127.0.0.1 Service not available, closing transmission channel");
        EXPECT_EQ(replyLine(s, 5000), "") << "closed";
        close(s);
    }
    ws.write("client.py", "import smtplib\ns = smtplib.SMTP('127.0.0.1', 25, timeout=10)\n"
                          "s.sendmail('server@print', ['user@desk'], 'Subject: 1\\r\\n\\r\\nok')\n"
                          "s.quit()\n");
    // Once the idle sessions are gone, the receiver must take a mail again.
    EXPECT_EQ(runWhilePumping({"python3", ws.path("client.py")}, ws.path("client.out")), 0)
        << ws.read("client.out");
    EXPECT_EQ(waitpid(receiver, &status, WNOHANG), 0) << "the receiver is still up";
    // The receiver runs until killed, so it is stopped here and reaped.
    kill(receiver, SIGTERM);
    waitpid(receiver, &status, 0);
}

} // namespace
