/*
 * These tests drive SMTP sessions over real loopback connections. The fixture's listener takes a
 * port the system picks and reports each accepted connection to a MessageLog. Each Peer connects
 * as a client, and connect() finds the new session in the log's open sessions. Many tests feed
 * text straight into the session's ProcessText, so chunk boundaries are exact, while the replies
 * still travel the socket and are read by the Peer. pumpUntil runs events so that accepts, reads
 * and closes happen, and CloseExpiredSessions is called with short time limits instead of waiting
 * for real time-outs.
 */
#include "CSmtpSession.h"
#include "CListenSocket.h"
#include "ReceiverTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{

// A plain SMTP client on the test's side of the connection.
class Peer
{
public:
    explicit Peer(UINT port)
    {
        // A failed connect is only recorded in connected, which connect() checks, so a test
        // reports it rather than crashing here.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<unsigned short>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Peer() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    void send(const std::string& text)
    {
        // MSG_NOSIGNAL makes a send to a connection the receiver has already closed fail the
        // assertion, instead of raising a signal that would end the test program.
        ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(text.size()));
    }
    // The next reply line without its "\r\n", or "(none)" when none came.
    std::string reply()
    {
        // Bytes are drained without blocking while events are pumped, so the receiver can answer
        // in the meantime. Whatever follows the first "\r\n" stays in pending for the next call,
        // so pipelined replies that arrive in one read, such as "250 OK\r\n354 ...", come back one
        // per call.
        bool got = pumpUntil([this] {
            char buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                pending.append(buf, static_cast<size_t>(n));
            return pending.find("\r\n") != std::string::npos;
        });
        if (!got)
            return "(none)";
        size_t end = pending.find("\r\n");
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return line;
    }
    // True when the receiver closed the connection.
    bool closedByReceiver()
    {
        // recv returns 0 only on an orderly close; with no data it fails and the wait goes on, and
        // any data still arriving is read and dropped, so pending replies must be read before this
        // is called.
        return pumpUntil([this] {
            char buf[256];
            return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 0;
        });
    }
    bool connected = false;

private:
    int fd = -1;
    std::string pending;
};

class SmtpSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { startSocketEvents(); }

    void SetUp() override
    {
        // Port 0 lets the system choose a free port, bound to loopback, and GetSockName reads it
        // back for the peers.
        ASSERT_TRUE(listener.Create(0, allSocketEvents, "127.0.0.1", TRUE));
        ASSERT_TRUE(listener.Listen(5));
        std::string address;
        ASSERT_TRUE(listener.GetSockName(address, port));
    }

    // A connected, greeted client and the receiver's session for it.
    CSmtpSession* connect(Peer& peer)
    {
        EXPECT_TRUE(peer.connected);
        // The peer's session is the one that was not open before it came.
        const std::set<CSmtpSession*> before = dialog.OpenSessions();
        EXPECT_TRUE(pumpUntil([&] { return dialog.OpenSessions().size() > before.size(); }));
        EXPECT_EQ(peer.reply(), "220 127.0.0.1 Simple Mail Transfer Service Ready");
        // The new session must be freshly greeted with no mail text yet; nullptr is returned if
        // none matches, and the callers assert on that.
        for (CSmtpSession* session : dialog.OpenSessions()) {
            if (!before.count(session) && session->State() == CSmtpSession::Greeted &&
                session->MailText().empty())
                return session;
        }
        return nullptr;
    }

    // Declared before the listener, so the log outlives it and every session it reports.
    MessageLog dialog;
    CListenSocket listener{&dialog};
    UINT port = 0;
};

TEST_F(SmtpSessionTest, AnswersEveryCommandByItsFirstFourCharacters)
{
    Peer peer(port);
    CSmtpSession* session = connect(peer);
    ASSERT_NE(session, nullptr);
    struct Row {
        const char* sent;
        const char* reply;
        int state;
    };
    // Commands are matched by their first four characters in any case, so "mail", "Rcpt", "data"
    // and "helo again" are understood. EHLO leaves the state Greeted, HELO moves it to Ready, the
    // end of data gives DataComplete, and a later HELO returns to Ready. An empty line gets 502
    // like any unknown command.
    const Row rows[] = {
        {"EHLO client.example\r\n", "502 Command not implemented", CSmtpSession::Greeted},
        {"HELO client.example\r\n", "250 127.0.0.1", CSmtpSession::Ready},
        {"mail FROM:<server@print>\r\n", "250 OK", CSmtpSession::Ready},
        {"Rcpt To:<anyone@anywhere>\r\n", "250 OK", CSmtpSession::Ready},
        {"NOOP\r\n", "250 OK", CSmtpSession::Ready},
        {"VRFY someone\r\n", "502 Command not implemented", CSmtpSession::Ready},
        {"SEND\r\n", "502 Command not implemented", CSmtpSession::Ready},
        {"HELP\r\n", "502 Command not implemented", CSmtpSession::Ready},
        {"\r\n", "502 Command not implemented", CSmtpSession::Ready},
        {"RSET\r\n", "250 OK", CSmtpSession::Ready},
        {"data\r\n", "354 Start mail input; end with <CR><LF>.<CR><LF>",
         CSmtpSession::ReceivingData},
        {"Subject: job 12 printed\r\n\r\nYour job 12 has printed.\r\n.\r\n", "250 OK",
         CSmtpSession::DataComplete},
        {"helo again\r\n", "250 127.0.0.1", CSmtpSession::Ready},
    };
    for (const Row& row : rows) {
        peer.send(row.sent);
        EXPECT_EQ(peer.reply(), row.reply) << row.sent;
        EXPECT_EQ(session->State(), row.state) << row.sent;
    }
    // The accepted mail is handed to the log only when the session ends, not when its data ends.
    EXPECT_TRUE(dialog.messages.empty());
    peer.send("quit\r\n");
    EXPECT_EQ(peer.reply(), "221 127.0.0.1 Service closing transmission channel");
    EXPECT_TRUE(peer.closedByReceiver());
    EXPECT_TRUE(dialog.OpenSessions().empty());
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0], "Your job 12 has printed.\r\n");
    EXPECT_EQ(dialog.shown, 1);
}

// Every cut of a whole dialogue into two received chunks gives the same replies and mail.
TEST_F(SmtpSessionTest, ChunkBoundariesDoNotMatter)
{
    const std::string dialogue = "HELO x\r\nDATA\r\nSubject: s\r\n\r\nline one\r\n..dot\r\n"
                                 "\r\n.\r\nNOOP\r\n";
    const std::vector<std::string> replies = {
        "250 127.0.0.1", "354 Start mail input; end with <CR><LF>.<CR><LF>", "250 OK", "250 OK"};
    // cut runs from 0, an empty first chunk, to the full length, an empty second chunk, so every
    // byte position, including the one between "\r" and "\n", is tried.
    for (size_t cut = 0; cut <= dialogue.size(); ++cut) {
        Peer peer(port);
        CSmtpSession* session = connect(peer);
        ASSERT_NE(session, nullptr);
        session->ProcessText(dialogue.data(), cut);
        session->ProcessText(dialogue.data() + cut, dialogue.size() - cut);
        for (const std::string& expected : replies)
            EXPECT_EQ(peer.reply(), expected) << "cut at " << cut;
        EXPECT_EQ(session->State(), CSmtpSession::DataComplete) << "cut at " << cut;
        // The mail text keeps the headers and both dots of "..dot"; of the end marker "\r\n.\r\n"
        // only the first "\r\n" stays, as the end of the last line.
        EXPECT_EQ(session->MailText(), "Subject: s\r\n\r\nline one\r\n..dot\r\n\r\n")
            << "cut at " << cut;
        peer.close();
        // Waiting for the session to go keeps it out of the next connection's before-set.
        ASSERT_TRUE(pumpUntil([&] { return dialog.OpenSessions().empty(); }));
    }
}

TEST_F(SmtpSessionTest, EndOfDataIsFoundWhereverItLies)
{
    struct Row {
        const char* name;
        std::vector<std::string> chunks;
        const char* mail;
    };
    // A "." line right after "DATA" ends the data even though no data line came before it; ".x",
    // ".." and "end." are kept as text, and the split rows show that the end is found across
    // chunks and inside a single "\r\n".
    const Row rows[] = {
        {"empty body", {"DATA\r\n.\r\n"}, ""},
        {"empty body in its own chunk", {"DATA\r\n", ".\r\n"}, ""},
        {"split after the dot", {"DATA\r\nbody\r\n.", "\r\n"}, "body\r\n"},
        {"split between CR and LF", {"DATA\r\nbody\r\n.\r", "\n"}, "body\r\n"},
        {"one byte at a time", {"D", "A", "T", "A\r", "\n", "b", "\r\n", ".", "\r", "\n"}, "b\r\n"},
        {"a line that only starts with a dot", {"DATA\r\n.x\r\n..\r\n.\r\n"}, ".x\r\n..\r\n"},
        {"a dot at the end of a line", {"DATA\r\nend.\r\n.\r\n"}, "end.\r\n"},
    };
    for (const Row& row : rows) {
        Peer peer(port);
        CSmtpSession* session = connect(peer);
        ASSERT_NE(session, nullptr);
        for (const std::string& chunk : row.chunks)
            session->ProcessText(chunk.data(), chunk.size());
        EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>") << row.name;
        EXPECT_EQ(peer.reply(), "250 OK") << row.name;
        EXPECT_EQ(session->State(), CSmtpSession::DataComplete) << row.name;
        EXPECT_EQ(session->MailText(), row.mail) << row.name;
        peer.close();
        ASSERT_TRUE(pumpUntil([&] { return dialog.OpenSessions().empty(); }));
    }
}

// A client that ends its lines with bare line feeds, or cuts them across its sends, gets every
// reply and its mail is shown.
TEST_F(SmtpSessionTest, BareLineFeedsAndLinesCutAcrossSends)
{
    struct Row {
        const char* name;
        std::vector<std::string> sends;
    };
    const Row rows[] = {
        {"bare line feeds",
         {"HELO y\n", "NOOP\n", "DATA\n", "Subject: s\n\nJob 8 done\n.\n", "QUIT\n"}},
        {"lines cut across sends",
         {"HE", "LO y\r", "\nNO", "OP\r\n", "DA", "TA\r\nSubject: s\r\n\r\nJob 8 ", "done\r\n.",
          "\r\n", "QU", "IT\r\n"}},
        {"both", {"HELO y\nNO", "OP\n", "DATA\nSubject: s\n", "\nJob 8 done\n", ".\nQ", "UIT\n"}},
    };
    const std::vector<std::string> replies = {
        "250 127.0.0.1", "250 OK", "354 Start mail input; end with <CR><LF>.<CR><LF>", "250 OK",
        "221 127.0.0.1 Service closing transmission channel"};
    for (const Row& row : rows) {
        dialog.messages.clear();
        Peer peer(port);
        ASSERT_NE(connect(peer), nullptr) << row.name;
        std::vector<std::string> got;
        for (const std::string& text : row.sends) {
            peer.send(text);
            // Each piece arrives on its own before the next goes.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (size_t i = 0; i < replies.size(); ++i)
            got.push_back(peer.reply());
        EXPECT_EQ(got, replies) << row.name;
        EXPECT_TRUE(peer.closedByReceiver()) << row.name;
        EXPECT_TRUE(dialog.OpenSessions().empty()) << row.name;
        ASSERT_EQ(dialog.messages.size(), 1u) << row.name;
        // The shown message has no header and starts at the body, whichever line ends were used.
        EXPECT_EQ(dialog.messages[0].find("Subject"), std::string::npos) << dialog.messages[0];
        EXPECT_EQ(dialog.messages[0].rfind("Job 8 done", 0), 0u) << dialog.messages[0];
    }
}

// A QUIT sent in the same chunk right after the end of data ends the session.
TEST_F(SmtpSessionTest, PipelinedQuitAfterTheDataEndsTheSession)
{
    Peer peer(port);
    ASSERT_NE(connect(peer), nullptr);
    peer.send("HELO x\r\nMAIL FROM:<a@b>\r\nRCPT TO:<c@d>\r\nDATA\r\n");
    EXPECT_EQ(peer.reply(), "250 127.0.0.1");
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    // Everything after the end marker in the same chunk is read as commands, so QUIT is answered
    // right after the data's 250.
    peer.send("From: server\r\n\r\nJob 7 done\r\n.\r\nQUIT\r\n");
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(peer.reply(), "221 127.0.0.1 Service closing transmission channel");
    EXPECT_TRUE(peer.closedByReceiver());
    ASSERT_EQ(dialog.messages.size(), 1u);
    EXPECT_EQ(dialog.messages[0], "Job 7 done\r\n");
}

TEST_F(SmtpSessionTest, WhatASessionHandsToTheDialog)
{
    struct Row {
        const char* name;
        const char* sent;
        std::vector<std::string> messages;
    };
    // No HELO is needed before DATA. A body that is empty or only headers gives no message, a text
    // with no blank line is all body, and RSET does not clear accepted text: two messages in one
    // session give one entry that starts after the first header block.
    const Row rows[] = {
        {"no mail at all", "HELO x\r\nQUIT\r\n", {}},
        {"an empty message", "DATA\r\n.\r\nQUIT\r\n", {}},
        {"headers only", "DATA\r\nSubject: s\r\n\r\n.\r\nQUIT\r\n", {}},
        {"no blank line after the headers",
         "DATA\r\nJob 3 printed\r\n.\r\nQUIT\r\n",
         {"Job 3 printed\r\n"}},
        {"two messages in one session",
         "DATA\r\nSubject: 1\r\n\r\nfirst\r\n.\r\nRSET\r\nDATA\r\nSubject: 2\r\n\r\nsecond\r\n.\r\n"
         "QUIT\r\n",
         {"first\r\nSubject: 2\r\n\r\nsecond\r\n"}},
    };
    for (const Row& row : rows) {
        dialog.messages.clear();
        Peer peer(port);
        ASSERT_NE(connect(peer), nullptr);
        peer.send(row.sent);
        EXPECT_TRUE(peer.closedByReceiver()) << row.name;
        EXPECT_EQ(dialog.messages, row.messages) << row.name;
        EXPECT_TRUE(dialog.OpenSessions().empty()) << row.name;
    }
}

TEST_F(SmtpSessionTest, APeerThatLeavesIsReleasedAndItsAcceptedMailShown)
{
    {
        Peer peer(port);
        ASSERT_NE(connect(peer), nullptr);
        // The connection ends in the middle of the data; unfinished data is never handed to the
        // log.
        peer.send("HELO x\r\nDATA\r\nhalf a mes");
        EXPECT_EQ(peer.reply(), "250 127.0.0.1");
        EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    }
    EXPECT_TRUE(pumpUntil([&] { return dialog.OpenSessions().empty(); }));
    EXPECT_TRUE(dialog.messages.empty());

    {
        Peer peer(port);
        ASSERT_NE(connect(peer), nullptr);
        // The first message is accepted; the second DATA's unfinished text is dropped when the
        // peer goes, and the accepted one is still shown.
        peer.send("DATA\r\nSubject: a\r\n\r\naccepted\r\n.\r\nDATA\r\nnot finished\r\n");
        EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
        EXPECT_EQ(peer.reply(), "250 OK");
        EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    }
    EXPECT_TRUE(pumpUntil([&] { return dialog.OpenSessions().empty(); }));
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"accepted\r\n"});
}

TEST_F(SmtpSessionTest, MailTextAndLinesAreCapped)
{
    Peer peer(port);
    CSmtpSession* session = connect(peer);
    ASSERT_NE(session, nullptr);
    peer.send("DATA\r\n");
    EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    // One line longer than a line part that ends in ".": no end of data.
    const std::string longLine = std::string(CSmtpSession::MaxCommandLine, 'y') + ".\r\n";
    session->ProcessText(longLine.data(), longLine.size());
    EXPECT_EQ(session->State(), CSmtpSession::ReceivingData);
    const std::string line(999, 'x');
    const std::string chunk = line + "\r\n";
    // Lines of 1,001 bytes are fed until twice the mail cap has gone in; the mail text must stop
    // exactly at MaxMailText and still start with the whole long line.
    for (size_t sent = 0; sent < 2 * CSmtpSession::MaxMailText; sent += chunk.size())
        session->ProcessText(chunk.data(), chunk.size());
    session->ProcessText(".\r\n", 3);
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(session->MailText().size(), CSmtpSession::MaxMailText);
    EXPECT_EQ(session->MailText().compare(0, longLine.size(), longLine), 0);
    // An endless command line is answered once, by its start.
    session->ProcessText("NOOP", 4);
    const std::string junk(3 * CSmtpSession::MaxCommandLine, 'z');
    session->ProcessText(junk.data(), junk.size());
    session->ProcessText("\r\nNOOP\r\n", 8);
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(peer.reply(), "250 OK");

    const std::string mail = session->MailText();
    peer.send("QUIT\r\n");
    EXPECT_EQ(peer.reply(), "221 127.0.0.1 Service closing transmission channel");
    EXPECT_TRUE(peer.closedByReceiver());
    ASSERT_EQ(dialog.messages.size(), 1u);
    // The mail text has no blank line, so nothing is taken as headers and the shown message is its
    // first MaxBodyText bytes.
    EXPECT_EQ(dialog.messages[0].size(), CSmtpSession::MaxBodyText);
    EXPECT_TRUE(dialog.messages[0] == mail.substr(0, CSmtpSession::MaxBodyText))
        << "the body is the start of the mail text (it has no header block)";
}

// A body is cut after 32,767 characters, where a character starts: never inside a multi-byte
// one, whatever byte the bound falls on.
TEST_F(SmtpSessionTest, TheBodyIsCutAfterItsCharactersNeverInsideOne)
{
    // The body is cut after 32,767 characters, counted by where each character starts. 40,000
    // three-byte characters keep 32,767 of them, 98,301 bytes. After "ab", 32,765 two-byte
    // characters make 32,767 characters. 32,766 "x" and one four-byte character are 32,767
    // characters, so the "y" after them is cut. Lone bytes that start no valid sequence count one
    // character each.
    auto times = [](const std::string& unit, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    const std::string euro = "\xE2\x82\xAC", eAcute = "\xC3\xA9";
    const struct {
        const char* name;
        std::string body, shown;
    } rows[] = {
        {"three-byte characters", times(euro, 40000), times(euro, 32767)},
        {"two-byte characters after two bytes", "ab" + times(eAcute, 40000),
         "ab" + times(eAcute, 32765)},
        {"a character outside the basic plane last", times("x", 32766) + "\xF0\x9F\x96\xA8" + "y",
         times("x", 32766) + "\xF0\x9F\x96\xA8"},
        {"bytes that are no UTF-8 count one each", times("\xE9", 40000), times("\xE9", 32767)},
        {"exactly the bound", times("x", 32767), times("x", 32767)},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(CSmtpSession::MessageBody("Subject: s\r\n\r\n" + row.body) == row.shown)
            << row.name;

    // The same through a session: a mail whose byte 32,767 falls inside a character.
    Peer peer(port);
    ASSERT_NE(connect(peer), nullptr);
    // The same cut must happen through a session, where the bound falls inside a three-byte
    // character and the header block is removed first.
    peer.send("DATA\r\nSubject: s\r\n\r\n" + times(euro, 40000) + "\r\n.\r\nQUIT\r\n");
    EXPECT_EQ(peer.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    EXPECT_EQ(peer.reply(), "250 OK");
    EXPECT_EQ(peer.reply(), "221 127.0.0.1 Service closing transmission channel");
    // The message is handed over only when the session closes after QUIT, so the test waits for
    // it.
    ASSERT_TRUE(pumpUntil([&] { return !dialog.messages.empty(); }));
    EXPECT_TRUE(dialog.messages[0] == times(euro, 32767)) << dialog.messages[0].size();
}

// Sessions that stay silent past the idle time-out are told so ("421") and closed; mail they
// had completed is shown, and a session that spoke lately stays.
TEST_F(SmtpSessionTest, SilentSessionsGoAfterTheIdleTimeOut)
{
    Peer quiet(port);
    ASSERT_NE(connect(quiet), nullptr);
    Peer accepted(port);
    ASSERT_NE(connect(accepted), nullptr);
    Peer talking(port);
    ASSERT_NE(connect(talking), nullptr);
    accepted.send("DATA\r\nSubject: a\r\n\r\nkept\r\n.\r\n");
    EXPECT_EQ(accepted.reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
    EXPECT_EQ(accepted.reply(), "250 OK");
    const auto before = std::chrono::steady_clock::now();
    // After this wait every session has been idle for more than 50 ms; then talking speaks, so
    // with a 40 ms idle limit only quiet and accepted have gone idle too long.
    ASSERT_TRUE(pumpUntil([&] { return std::chrono::steady_clock::now() - before > 50ms; }));
    talking.send("NOOP\r\n");
    EXPECT_EQ(talking.reply(), "250 OK");
    dialog.CloseExpiredSessions(40ms, 1h);
    for (Peer* peer : {&quiet, &accepted}) {
        EXPECT_EQ(peer->reply(),
                  "421 127.0.0.1 Service not available, closing transmission channel");
        EXPECT_TRUE(peer->closedByReceiver());
    }
    EXPECT_EQ(dialog.OpenSessions().size(), 1u);
    talking.send("NOOP\r\n");
    EXPECT_EQ(talking.reply(), "250 OK");
    // The accepted session's mail is still shown, although it was closed for being idle.
    EXPECT_EQ(dialog.messages, std::vector<std::string>{"kept\r\n"});
    // Without limits given, the idle time-out is five minutes.
    EXPECT_EQ(SmtpSessionOwner::IdleTimeout(), std::chrono::steady_clock::duration(5min));
}

// However busy, a session goes with "421" once it has been open longer than a session may live;
// a younger one stays.
TEST_F(SmtpSessionTest, BusySessionsGoAtTheEndOfTheirLife)
{
    Peer old(port);
    CSmtpSession* oldSession = connect(old);
    ASSERT_NE(oldSession, nullptr);
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return std::chrono::steady_clock::now() - before > 50ms; }));
    Peer young(port);
    CSmtpSession* youngSession = connect(young);
    ASSERT_NE(youngSession, nullptr);
    for (Peer* peer : {&old, &young}) {
        peer->send("NOOP\r\n");
        EXPECT_EQ(peer->reply(), "250 OK");
    }
    // A life between the two sessions' ages.
    const auto now = std::chrono::steady_clock::now();
    // The oldest session is more than 50 ms older than the young one; a life halfway between their
    // ages closes the old session even though both have just spoken.
    dialog.CloseExpiredSessions(1h,
                                (now - oldSession->Opened() + now - youngSession->Opened()) / 2);
    EXPECT_EQ(old.reply(), "421 127.0.0.1 Service not available, closing transmission channel");
    EXPECT_TRUE(old.closedByReceiver());
    EXPECT_EQ(dialog.OpenSessions(), std::set<CSmtpSession*>{youngSession});
    young.send("NOOP\r\n");
    EXPECT_EQ(young.reply(), "250 OK");
    // Without limits given, a session may live ten minutes.
    EXPECT_EQ(SmtpSessionOwner::SessionLifetime(), std::chrono::steady_clock::duration(10min));
}

// The mail that all sessions hold together is bounded: a message that finds no room is refused
// when its data ends, and is taken once room was made.
TEST_F(SmtpSessionTest, TheMailOfAllSessionsIsCapped)
{
    // full sessions, each holding one capped mail, fill the shared bound; the equality checked
    // below holds only if MaxMailHeld is a whole multiple of MaxMailText.
    const size_t full = CSmtpSession::MaxMailHeld / CSmtpSession::MaxMailText;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<CSmtpSession*> sessions;
    const std::string line = std::string(1022, 'm') + "\r\n";
    // Data goes straight into the session and its mail text is capped, so each mail adds exactly
    // MaxMailText to the shared total; the reply to the end of data is returned.
    auto sendMail = [&](size_t i) {
        sessions[i]->ProcessText("DATA\r\n", 6);
        EXPECT_EQ(peers[i]->reply(), "354 Start mail input; end with <CR><LF>.<CR><LF>");
        for (size_t sent = 0; sent < CSmtpSession::MaxMailText; sent += line.size())
            sessions[i]->ProcessText(line.data(), line.size());
        sessions[i]->ProcessText(".\r\n", 3);
        return peers[i]->reply();
    };
    for (size_t i = 0; i <= full; ++i) {
        peers.push_back(std::make_unique<Peer>(port));
        sessions.push_back(connect(*peers.back()));
        ASSERT_NE(sessions.back(), nullptr);
        // The session with index full, one more than fits, is refused with 452 when its data ends,
        // and its mail text is left empty.
        EXPECT_EQ(sendMail(i), i < full ? "250 OK"
                                        : "452 Requested action not taken: insufficient "
                                          "system storage")
            << i;
    }
    EXPECT_EQ(dialog.MailHeld(), CSmtpSession::MaxMailHeld);
    EXPECT_EQ(sessions[full]->MailText(), "");
    peers[0]->send("QUIT\r\n");
    EXPECT_EQ(peers[0]->reply(), "221 127.0.0.1 Service closing transmission channel");
    EXPECT_TRUE(peers[0]->closedByReceiver());
    // QUIT closes the first session and returns its mail's room, so the refused session's next
    // mail fits.
    EXPECT_EQ(dialog.MailHeld(), CSmtpSession::MaxMailHeld - CSmtpSession::MaxMailText);
    EXPECT_EQ(sendMail(full), "250 OK");
    EXPECT_EQ(sessions[full]->MailText().size(), CSmtpSession::MaxMailText);
}

TEST_F(SmtpSessionTest, SessionsOpenAtTheEndCloseWithTheDialog)
{
    // A second listener reports to a log of its own, so that the log can be destroyed while
    // sessions are still open.
    auto owner = std::make_unique<MessageLog>();
    CListenSocket second(owner.get());
    ASSERT_TRUE(second.Create(0, allSocketEvents, "127.0.0.1"));
    ASSERT_TRUE(second.Listen(5));
    std::string address;
    UINT secondPort = 0;
    ASSERT_TRUE(second.GetSockName(address, secondPort));
    Peer a(secondPort), b(secondPort);
    ASSERT_TRUE(pumpUntil([&] { return owner->OpenSessions().size() == 2; }));
    EXPECT_EQ(a.reply(), "220 127.0.0.1 Simple Mail Transfer Service Ready");
    // Destroying the log closes both open sessions, so each peer sees the connection end; b's
    // unread greeting is drained on the way.
    owner.reset();
    EXPECT_TRUE(a.closedByReceiver());
    EXPECT_TRUE(b.closedByReceiver());
}

} // namespace
