// Feeds arbitrary received bytes to the notification receiver's SMTP session, cut into chunks,
// and checks what it keeps: the mail text stays within its cap, the state is one of the six,
// and a body handed on stays within the shown size.
//
// Input: one byte that gives the chunk length (1 to 64), then the bytes the peer sends.
#include "CSmtpSession.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Sink : SmtpSessionOwner {
    void AddMessage(const std::string& body) override
    {
        check(body.size() <= CSmtpSession::MaxBodyText);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    Sink sink;
    auto* session = new CSmtpSession(&sink);
    check(session->Attach(pair[0]));
    session->Start();
    const std::size_t chunk = data[0] % 64 + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    std::size_t length = size - 1;
    for (std::size_t at = 0; at < length; at += chunk) {
        std::size_t n = length - at < chunk ? length - at : chunk;
        session->ProcessText(text + at, n);
        int after = session->State();
        check(after >= CSmtpSession::New && after <= CSmtpSession::Closing);
        check(session->MailText().size() <= CSmtpSession::MaxMailText);
        // Replies are not read: drop them so the pair never fills.
        char drain[4096];
        while (recv(pair[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        if (after == CSmtpSession::Closing)
            break;
    }
    delete session;
    close(pair[1]);
    return 0;
}
