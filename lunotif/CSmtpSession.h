// One connection accepted by the notification receiver: the receiving side of a small subset
// of SMTP. It answers every command by the first four characters of its line, keeps the mail
// data of the whole session and, when the sender quits, hands the body to its owner.
#pragma once

#include "AsyncSocket.h"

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

private:
    friend class CSmtpSession;
    std::set<CSmtpSession*> sessions;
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
    // The most of a body handed to the dialog.
    static constexpr size_t MaxBodyText = 32767;
    // A line is taken in parts of this length: a command by its first part alone.
    static constexpr size_t MaxCommandLine = 1024;

    explicit CSmtpSession(SmtpSessionOwner* dialog);
    ~CSmtpSession() override;

    // After the connection was accepted into this session: read this end's address and greet.
    void Start();
    // One receive event: reads what waits and answers it; may delete this session.
    void ProcessInput();
    // The protocol over received bytes, in order of arrival, whatever their cut into chunks.
    void ProcessText(const char* text, size_t length);

    int State() const { return m_state; }
    const std::string& MailText() const { return m_mailText; }
    const std::string& LocalAddress() const { return m_address; }

    // The part of a session's mail text that the dialog shows: the text after the header block
    // and its empty line (all of it when there is no empty line), at most MaxBodyText.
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

    std::string m_address; // dotted address of this end, used in replies
    int m_state = New;
    std::string m_mailText;   // all mail data of the session
    size_t m_complete = 0;    // length of m_mailText up to its last end of data
    std::string m_line;       // the line received so far, until its "\r\n"
    bool m_continued = false; // m_line goes on a longer line already taken in part
    SmtpSessionOwner* m_pDialog;
};
