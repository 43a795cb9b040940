#include "CSmtpSession.h"

#include "CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

SmtpSessionOwner::~SmtpSessionOwner()
{
    while (!sessions.empty())
        delete *sessions.begin();
}

void SmtpSessionOwner::CloseExpiredSessions(std::chrono::steady_clock::duration idle,
                                            std::chrono::steady_clock::duration lifetime)
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<CSmtpSession*> expired;
    for (CSmtpSession* session : sessions) {
        if (now - session->LastHeard() > idle || now - session->Opened() > lifetime)
            expired.push_back(session);
    }
    for (CSmtpSession* session : expired)
        session->TimedOut();
}

namespace
{

// Seconds from the environment variable name (more than 0, less than a day), else fallback.
std::chrono::steady_clock::duration
secondsFromEnvironment(const char* name, std::chrono::steady_clock::duration fallback)
{
    const char* text = std::getenv(name);
    char* end = nullptr;
    const double seconds = text && *text ? std::strtod(text, &end) : 0;
    if (end && *end == 0 && seconds > 0 && seconds < 86400)
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    return fallback;
}

} // namespace

std::chrono::steady_clock::duration SmtpSessionOwner::IdleTimeout()
{
    return secondsFromEnvironment("XN_SMTP_IDLE_SECONDS", std::chrono::minutes(5));
}

std::chrono::steady_clock::duration SmtpSessionOwner::SessionLifetime()
{
    return secondsFromEnvironment("XN_SMTP_LIFETIME_SECONDS", std::chrono::minutes(10));
}

CSmtpSession::CSmtpSession(SmtpSessionOwner* dialog) : m_pDialog(dialog)
{
    m_pDialog->sessions.insert(this);
}

CSmtpSession::~CSmtpSession()
{
    m_pDialog->mailHeld -= m_mailText.size();
    m_pDialog->sessions.erase(this);
}

// A session silent or open for too long goes as a peer that left does; its sender learns why.
void CSmtpSession::TimedOut()
{
    Reply("421 " + m_address + " Service not available, closing transmission channel");
    // What the sender sent meanwhile is read away (within a bound), so that the connection ends
    // in an orderly close: a reset could take the "421" with it.
    char unread[1024];
    for (int i = 0; i < 64 && Receive(unread, sizeof unread) > 0; ++i) {
    }
    Finish();
}

void CSmtpSession::Start()
{
    UINT port = 0;
    if (!GetSockName(m_address, port))
        m_address.clear();
    Reply("220 " + m_address + " Simple Mail Transfer Service Ready");
    if (!m_address.empty())
        m_state = Greeted;
}

void CSmtpSession::OnReceive(int /*error*/)
{
    ProcessInput();
}

// The peer went without QUIT: mail already accepted is still shown, and the session goes.
void CSmtpSession::OnClose(int /*error*/)
{
    Finish();
}

void CSmtpSession::ProcessInput()
{
    char buffer[1024] = {};
    int received = Receive(buffer, sizeof buffer - 1);
    if (received <= 0)
        return;
    m_lastHeard = std::chrono::steady_clock::now();
    // A zero byte is no text; dropping it keeps the rest of the chunk in its place.
    char* end = std::remove(buffer, buffer + received, '\0');
    ProcessText(buffer, static_cast<size_t>(end - buffer));
    if (m_state == Closing)
        Finish();
}

void CSmtpSession::ProcessText(const char* text, size_t length)
{
    if (m_address.empty())
        return;
    for (size_t i = 0; i < length && m_state != Closing; ++i) {
        m_line += text[i];
        // Clients that end their lines with a bare line feed are answered too.
        bool ended = text[i] == '\n';
        if (!ended && m_line.size() < MaxCommandLine)
            continue;
        std::string line;
        line.swap(m_line);
        bool continued = m_continued;
        m_continued = !ended;
        if (m_state == ReceivingData)
            MailLine(line, continued);
        else if (!continued)
            Command(line); // the rest of an overlong command line is dropped
    }
}

void CSmtpSession::MailLine(const std::string& line, bool continued)
{
    if ((line == ".\r\n" || line == ".\n") && !continued) {
        m_state = DataComplete;
        if (m_refused) {
            // What this message brought is given back; the messages before it stay.
            m_pDialog->mailHeld -= m_mailText.size() - m_complete;
            m_mailText.resize(m_complete);
            m_refused = false;
            Reply("452 Requested action not taken: insufficient system storage");
            return;
        }
        m_complete = m_mailText.size();
        Reply("250 OK");
        return;
    }
    // Dot-stuffed lines keep both dots.
    if (!keepMail(line))
        m_refused = true;
}

// Past the bound of one session the data is dropped (the window shows no more of a mail than its
// start); past the bound of all sessions the message is refused.
bool CSmtpSession::keepMail(const std::string& data)
{
    size_t room = MaxMailText - m_mailText.size();
    const size_t common = MaxMailHeld - std::min(MaxMailHeld, m_pDialog->mailHeld);
    const bool fits = std::min(room, data.size()) <= common;
    room = std::min({room, common, data.size()});
    m_mailText.append(data, 0, room);
    m_pDialog->mailHeld += room;
    return fits;
}

void CSmtpSession::Command(const std::string& line)
{
    std::string verb = line.substr(0, 4);
    for (char& c : verb)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (verb == "HELO") {
        Reply("250 " + m_address);
        m_state = Ready;
    } else if (verb == "MAIL" || verb == "RCPT" || verb == "NOOP") {
        Reply("250 OK");
    } else if (verb == "DATA") {
        Reply("354 Start mail input; end with <CR><LF>.<CR><LF>");
        m_state = ReceivingData;
    } else if (verb == "RSET") {
        Reply("250 OK");
        m_state = Ready;
    } else if (verb == "QUIT") {
        Reply("221 " + m_address + " Service closing transmission channel");
        m_state = Closing;
    } else {
        Reply("502 Command not implemented");
    }
}

void CSmtpSession::Reply(const std::string& text)
{
    if (m_address.empty())
        return;
    std::string line = text + "\r\n";
    Send(line.data(), static_cast<int>(line.size()));
}

std::string CSmtpSession::MessageBody(const std::string& mailText)
{
    // The empty line after the headers, whichever line ends the sender used.
    size_t blank = mailText.find("\r\n\r\n");
    size_t bare = mailText.find("\n\n");
    std::string body = mailText;
    if (bare < blank)
        body = mailText.substr(bare + 2);
    else if (blank != std::string::npos)
        body = mailText.substr(blank + 4);
    body.resize(Utf8CharactersEnd(body.data(), body.size(), MaxBodyText));
    return body;
}

void CSmtpSession::Finish()
{
    std::string body = MessageBody(m_mailText.substr(0, m_complete));
    SmtpSessionOwner* dialog = m_pDialog;
    delete this;
    if (body.find_first_not_of(" \t\r\n") != std::string::npos) {
        dialog->AddMessage(body);
        dialog->ShowMessages();
    }
}
