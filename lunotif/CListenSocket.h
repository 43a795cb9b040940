// The notification receiver's listening socket: every connection it accepts becomes a
// CSmtpSession of its dialog.
#pragma once

#include "AsyncSocket.h"

class SmtpSessionOwner;

class CListenSocket : public CAsyncSocket
{
public:
    explicit CListenSocket(SmtpSessionOwner* dialog) : m_pDlg(dialog) {}
    ~CListenSocket() override;

    static constexpr UINT SmtpPort = 25;

    // Listens, and keeps one descriptor in reserve for the time the process has no other.
    BOOL Listen(int backlog = 5);
    void Close() override;
    // Called now and then: accepting starts again after a pause for want of descriptors.
    void Resume();
    bool Paused() const { return m_paused; }

protected:
    void OnAccept(int error) override;

private:
    // No descriptor for a connection: the reserve takes it to turn it away ("421"); without
    // one, accepting pauses, as a waiting connection would report itself again at once.
    void turnAway();

    SmtpSessionOwner* m_pDlg;
    SOCKET m_spare = INVALID_SOCKET;
    bool m_paused = false;
};
