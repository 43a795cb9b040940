// Real SMTP clients (Python's smtplib, curl) deliver to the receiver's listening socket on port
// 25, in a network namespace of the test's own.
#include "CListenSocket.h"
#include "CSmtpSession.h"
#include "ReceiverTestSupport.h"

#include "PrivateNetwork.h"
#include "TempWorkspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{

class ListenSocketTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        isolated = enterPrivateNetwork(why);
        startSocketEvents();
    }

    void SetUp() override
    {
        ASSERT_TRUE(isolated) << "a private network namespace is needed: " << why;
        ASSERT_TRUE(listener.Create(CListenSocket::SmtpPort, allSocketEvents, nullptr, TRUE));
        ASSERT_TRUE(listener.Listen(5));
    }

    // Runs a client to its end while the receiver serves it on this thread; its exit code.
    int runClient(const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string output = ws.path("client.out");
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (clock.elapsed() > 20000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // What the client sent last may still wait to be read.
        for (int i = 0; i < 20 && !dialog.OpenSessions().empty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int runPython(const std::string& script)
    {
        ws.write("client.py", "import smtplib\n" + script);
        return runClient({"python3", ws.path("client.py")});
    }

    std::string clientOutput() { return ws.read("client.out"); }

    static inline bool isolated = false;
    static inline std::string why;
    TempWorkspace ws;
    MessageLog dialog;
    CListenSocket listener{&dialog};
};

TEST_F(ListenSocketTest, SmtplibFallsBackToHeloAndDelivers)
{
    ASSERT_EQ(runPython(R"(
s = smtplib.SMTP("127.0.0.1", 25)
s.sendmail("server@print", ["user@desk"], "Subject: job 5\r\n\r\nJob 5 has printed.\r\n")
print("ehlo:", s.ehlo_resp, "helo:", s.helo_resp)
s.quit()
)"),
              0)
        << clientOutput();
    EXPECT_NE(clientOutput().find("ehlo: b'Command not implemented' helo: b'127.0.0.1'"),
              std::string::npos)
        << clientOutput();
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"Job 5 has printed.\r\n"});
    EXPECT_TRUE(dialog.OpenSessions().empty());
}

TEST_F(ListenSocketTest, SmtplibTwoMessagesAndALowerCaseQuit)
{
    ASSERT_EQ(runPython(R"(
s = smtplib.SMTP("127.0.0.1", 25)
s.sendmail("a@b", ["c@d"], "Subject: one\r\n\r\nfirst\r\n")
s.sendmail("a@b", ["c@d"], "Subject: two\r\n\r\nsecond\r\n")
code, text = s.docmd("quit")
assert code == 221 and text == b"127.0.0.1 Service closing transmission channel", (code, text)
s.close()
)"),
              0)
        << clientOutput();
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"first\r\nSubject: two\r\n\r\nsecond\r\n"});
    EXPECT_TRUE(dialog.OpenSessions().empty());
}

TEST_F(ListenSocketTest, SmtplibEmptyMessageAndDottedLines)
{
    ASSERT_EQ(runPython(R"(
s = smtplib.SMTP("127.0.0.1", 25)
s.helo("client")
s.mail("a@b")
s.rcpt("c@d")
code, _ = s.data(b"")
assert code == 250, code
s.quit()
s = smtplib.SMTP("127.0.0.1", 25)
s.sendmail("a@b", ["c@d"], "Subject: dots\r\n\r\n.\r\n..x\r\nend\r\n")
s.quit()
)"),
              0)
        << clientOutput();
    // smtplib doubles a leading dot; the receiver keeps both.
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"..\r\n...x\r\nend\r\n"});
}

TEST_F(ListenSocketTest, CurlDelivers)
{
    ws.write("mail.txt", "From: server@print\r\nSubject: job 9\r\n\r\nJob 9 was held.\r\n");
    ASSERT_EQ(runClient({"curl", "-sS", "smtp://127.0.0.1", "--mail-from", "server@print",
                         "--mail-rcpt", "user@desk", "-T", ws.path("mail.txt")}),
              0)
        << clientOutput();
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"Job 9 was held.\r\n"});
    EXPECT_TRUE(dialog.OpenSessions().empty());
}

} // namespace
