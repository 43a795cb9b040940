// One connection accepted by the notification receiver: the receiving side of a small subset
// of SMTP. It answers every command by the first four characters of its line, keeps the mail
// data of the whole session and, when the sender quits, hands the body to its owner.
#pragma once

#include "AsyncSocket.h"

#include <chrono>
#include <cstddef>
#include <set>
#include <string>

class CSmtpSession;

// What sessions report to: the receiver's dialog. Sessions still open when it goes are closed.
class SmtpSessionOwner
{
public:
    SmtpSessionOwner() = default;
    virtual ~SmtpSessionOwner();
    SmtpSessionOwner(const SmtpSessionOwner&) = delete;
    SmtpSessionOwner& operator=(const SmtpSessionOwner&) = delete;

    // A received message's body, to be shown on top of the earlier ones.
    virtual void AddMessage(const std::string& body) = 0;
    // Brings the window into view after a message arrived.
    virtual void ShowMessages() {}

    const std::set<CSmtpSession*>& OpenSessions() const { return sessions; }
    // The mail data that the open sessions hold together.
    size_t MailHeld() const { return mailHeld; }
    // Closes (with "421") the sessions that have received nothing for longer than idle, and
    // those open for longer than lifetime, however busy: a sender that drips its bytes holds a
    // connection no longer than that.
    void CloseExpiredSessions(std::chrono::steady_clock::duration idle,
                              std::chrono::steady_clock::duration lifetime);
    // How long a session may stay silent: "XN_SMTP_IDLE_SECONDS" when set (tests make it
    // short), else 5 minutes, as mail servers wait.
    static std::chrono::steady_clock::duration IdleTimeout();
    // How long a session may stay open: "XN_SMTP_LIFETIME_SECONDS" when set, else 10 minutes,
    // ample for the server's short notices.
    static std::chrono::steady_clock::duration SessionLifetime();

private:
    friend class CSmtpSession;
    std::set<CSmtpSession*> sessions;
    size_t mailHeld = 0;
};

class CSmtpSession : public CAsyncSocket
{
public:
    enum State {
        New = 0,
        Greeted = 1,
        Ready = 2,
        ReceivingData = 3,
        DataComplete = 4,
        Closing = 5
    };

    // The most mail data kept for one session; more is read and dropped.
    static constexpr size_t MaxMailText = 1 << 20;
    // The most mail data all open sessions keep together: a mail that finds no room is refused
    // ("452") when its data ends, so its sender knows to send it again.
    static constexpr size_t MaxMailHeld = 16 << 20;
    // The most characters of a body handed to the dialog.
    static constexpr size_t MaxBodyText = 32767;
    // A line is taken in parts of this length: a command by its first part alone.
    static constexpr size_t MaxCommandLine = 1024;

    explicit CSmtpSession(SmtpSessionOwner* dialog);
    ~CSmtpSession() override;

    // After the connection was accepted into this session: read this end's address and greet.
    void Start();
    // Silent or open for too long: answered "421" and closed, its accepted mail shown; deletes
    // it.
    void TimedOut();
    // One receive event: reads what waits and answers it; may delete this session.
    void ProcessInput();
    // The protocol over received bytes, in order of arrival, whatever their cut into chunks.
    void ProcessText(const char* text, size_t length);

    int State() const { return m_state; }
    std::chrono::steady_clock::time_point LastHeard() const { return m_lastHeard; }
    std::chrono::steady_clock::time_point Opened() const { return m_opened; }
    const std::string& MailText() const { return m_mailText; }
    const std::string& LocalAddress() const { return m_address; }

    // The part of a session's mail text that the dialog shows: the text after the header block
    // and its empty line ("\r\n\r\n" or "\n\n"; all of it when there is none), at most
    // MaxBodyText characters, never cut inside one.
    static std::string MessageBody(const std::string& mailText);

protected:
    void OnReceive(int error) override;
    void OnClose(int error) override;

private:
    void Command(const std::string& line);
    // One line of mail data; continued when it is the rest of a line longer than MaxCommandLine.
    void MailLine(const std::string& line, bool continued);
    void Reply(const std::string& text);
    // Hands the complete mail over (when there is any) and deletes this session.
    void Finish();
    // Keeps mail data within both bounds; false when the bound of all sessions cut it.
    bool keepMail(const std::string& data);

    std::string m_address; // dotted address of this end, used in replies
    int m_state = New;
    std::string m_mailText;   // all mail data of the session
    size_t m_complete = 0;    // length of m_mailText up to its last end of data
    std::string m_line;       // the line received so far, until its line feed
    bool m_continued = false; // m_line goes on a longer line already taken in part
    bool m_refused = false;   // mail data of the current message found no room
    const std::chrono::steady_clock::time_point m_opened = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastHeard = m_opened;
    SmtpSessionOwner* m_pDialog;
};
