// The receiver's dialog: it listens on port 25 for as long as it is up and shows every mail
// that a session hands it on top of the earlier ones.
#pragma once

#include "CListenSocket.h"
#include "CSmtpSession.h"
#include "Desktop.h"

#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

class CNotifyDlg : public CDialog, public SmtpSessionOwner
{
public:
    static constexpr UINT IDD = 102;
    static constexpr int IDC_MESSAGE = 1000;
    static constexpr UINT IDM_HIDE = 16; // the system menu item appended at start-up
    static constexpr DWORD HelpContext = 17;
    // The most message text the window holds: the oldest messages give way to new ones.
    static constexpr size_t MaxShownText = 1 << 20;

    explicit CNotifyDlg(std::string helpPath, CWnd* parent = nullptr);
    ~CNotifyDlg() override;

    // AddMessage and ShowMessages run on the UI thread (from the sessions' socket events).
    void AddMessage(const std::string& body) override;
    void ShowMessages() override;
    // A system menu command: item 16 and the others up to 31 clear the text and hide the window.
    void OnSysCommand(UINT id);

    std::string m_strMessage;  // the text of control 1000, line ends "\r\n"
    std::string m_strHideItem; // the text of system menu item 16, offered on the context menu

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Puts m_strMessage into the edit control.
    void showText();
    void clearText();
    // The window's context menu, the desktop's stand-in for its system menu: item 16.
    void addHideItem();
    // Port 25 could not be had: the message area and standard error say so.
    void reportNoPort(int error);
    // Closes the listening socket and the open sessions (on the UI thread).
    void stopListening();

    std::string m_helpPath;
    CListenSocket m_listen;
    // Closes idle sessions and ends pauses of accepting; a child of the window, so it may go
    // with a window that was never shown before the dialog stops listening.
    QPointer<QTimer> m_sweep;
    // The lengths of the messages in m_strMessage, newest first, and whether older ones were
    // dropped (m_strMessage then ends with a note that says so).
    std::vector<size_t> m_entries;
    std::string m_droppedNote;
};
