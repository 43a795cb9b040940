// The notification receiver's listening socket: every connection it accepts becomes a
// CSmtpSession of its dialog.
#pragma once

#include "AsyncSocket.h"

class SmtpSessionOwner;

class CListenSocket : public CAsyncSocket
{
public:
    explicit CListenSocket(SmtpSessionOwner* dialog) : m_pDlg(dialog) {}

    static constexpr UINT SmtpPort = 25;

protected:
    void OnAccept(int error) override;

private:
    SmtpSessionOwner* m_pDlg;
};
