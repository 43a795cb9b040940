#include "CSmtpSession.h"

#include <algorithm>
#include <cctype>
#include <cstring>

SmtpSessionOwner::~SmtpSessionOwner()
{
    while (!sessions.empty())
        delete *sessions.begin();
}

CSmtpSession::CSmtpSession(SmtpSessionOwner* dialog) : m_pDialog(dialog)
{
    m_pDialog->sessions.insert(this);
}

CSmtpSession::~CSmtpSession()
{
    m_pDialog->sessions.erase(this);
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
        bool ended = m_line.size() >= 2 && m_line.compare(m_line.size() - 2, 2, "\r\n") == 0;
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
    if (line == ".\r\n" && !continued) {
        m_complete = m_mailText.size();
        m_state = DataComplete;
        Reply("250 OK");
        return;
    }
    // Dot-stuffed lines keep both dots; what passes the cap is dropped.
    size_t room = MaxMailText - m_mailText.size();
    m_mailText.append(line, 0, std::min(room, line.size()));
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
    size_t blank = mailText.find("\r\n\r\n");
    std::string body = blank == std::string::npos ? mailText : mailText.substr(blank + 4);
    if (body.size() > MaxBodyText)
        body.resize(MaxBodyText);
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
