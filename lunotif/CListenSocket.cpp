#include "CListenSocket.h"

#include "CSmtpSession.h"

void CListenSocket::OnAccept(int /*error*/)
{
    auto* session = new CSmtpSession(m_pDlg);
    if (Accept(*session))
        session->Start();
    else
        delete session;
}
