/*
 * Accepts each connection into a new CSmtpSession of the dialog and starts it. A spare descriptor,
 * opened once listening starts, is freed when accepting fails for want of descriptors, so that the
 * waiting connection can still be taken and answered "421". Without one, accept events stop until
 * Resume reopens the spare and restores them.
 */
#include "CListenSocket.h"

#include "CSmtpSession.h"

CListenSocket::~CListenSocket()
{
    CListenSocket::Close();
}

BOOL CListenSocket::Listen(int backlog)
{
    if (!CAsyncSocket::Listen(backlog))
        return FALSE;
    if (m_spare == INVALID_SOCKET)
        m_spare = winsock::socket(AF_INET, SOCK_STREAM, 0);
    return TRUE;
}

void CListenSocket::Close()
{
    if (m_spare != INVALID_SOCKET)
        closesocket(m_spare);
    m_spare = INVALID_SOCKET;
    m_paused = false;
    CAsyncSocket::Close();
}

void CListenSocket::OnAccept(int /*error*/)
{
    auto* session = new CSmtpSession(m_pDlg);
    if (Accept(*session)) {
        session->Start();
        return;
    }
    const int error = WSAGetLastError();
    delete session;
    if (error == WSAEMFILE || error == WSAENOBUFS)
        turnAway();
}

void CListenSocket::turnAway()
{
    if (m_spare != INVALID_SOCKET) {
        closesocket(m_spare);
        m_spare = INVALID_SOCKET;
        // Accepted on the raw handle into the descriptor just freed; the spare is reopened below
        // for the next shortage.
        SOCKET s = winsock::accept(m_hSocket, nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            static const char busy[] =
                "421 Service not available, closing transmission channel\r\n";
            winsock::send(s, busy, sizeof busy - 1, 0);
            closesocket(s);
        }
        m_spare = winsock::socket(AF_INET, SOCK_STREAM, 0);
        if (s != INVALID_SOCKET)
            return;
    }
    // Paused only when switching the events off succeeded.
    m_paused = AsyncSelect(0) != FALSE;
}

void CListenSocket::Resume()
{
    if (!m_paused)
        return;
    if (m_spare == INVALID_SOCKET)
        m_spare = winsock::socket(AF_INET, SOCK_STREAM, 0);
    m_paused = false;
    AsyncSelect(FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
}
