// Real SMTP clients (Python's smtplib, curl) deliver to the receiver's listening socket on port
// 25, in a network namespace of the test's own.
#include "CListenSocket.h"
#include "CSmtpSession.h"
#include "ReceiverTestSupport.h"

#include "PrivateNetwork.h"
#include "TempWorkspace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Each test gets a fresh MessageLog and a listener on the SMTP port that hands its sessions to
// that log; the private network namespace is entered once for the whole suite.
class ListenSocketTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The result and its reason are kept rather than asserted here, so SetUp fails each test
        // with the reason instead of binding port 25 outside a private namespace.
        isolated = enterPrivateNetwork(why);
        startSocketEvents();
    }

    void SetUp() override
    {
        ASSERT_TRUE(isolated) << "a private network namespace is needed: " << why;
        ASSERT_TRUE(listener.Create(CListenSocket::SmtpPort, allSocketEvents, nullptr, TRUE));
        ASSERT_TRUE(listener.Listen(5));
    }

    int runClient(const std::vector<std::string>& command)
    {
        int rc = runWhilePumping(command, ws.path("client.out"));
        // The client can exit before the receiver has handled its close, so events are pumped (for
        // at most 1000) until no session is open; the tests' checks on OpenSessions rely on this
        // wait.
        pumpUntil([&] { return dialog.OpenSessions().empty(); }, 1000);
        return rc;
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
    // Declared after dialog, so the listener is destroyed first and does not outlive the log it
    // reports to.
    CListenSocket listener{&dialog};
};

TEST_F(ListenSocketTest, SmtplibFallsBackToHeloAndDelivers)
{
    // smtplib tries EHLO first; the 502 answer makes it fall back to HELO, which is answered with
    // the host address, and the log gets only the body after the headers' blank line.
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
    // Both DATA commands add to one mail text, handed over once when the session closes; the body
    // starts after the first header block only, so "Subject: two" stays in the single entry.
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
    // The first session's empty message hands nothing to the log, so the one expected entry comes
    // from the second session.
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
