/*
 * Runs the login form. It starts with empty fields, a masked password and labels from string
 * resources 1 to 3, and on OK passes the typed name and password to DceLogin. A returned context
 * starts the helper program hidden and closes the dialog with IDOK. A null one shows resource text
 * 5 followed by DCE's reason in a message box, then raises the window again for another try.
 */
#include "CDceLoginDlg.h"

#include "DceLogin.h"
#include "ShellExecute.h"
#include "WindowsDirectory.h"

#include <QLineEdit>
#include <QWidget>

#include <cstring>
#include <string>

BOOL CDceLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_USER, "");
    SetDlgItemText(IDC_PASSWORD, "");
    // Masking only happens when the control is backed by a QLineEdit.
    if (CWnd* password = GetDlgItem(IDC_PASSWORD)) {
        if (auto* field = qobject_cast<QLineEdit*>(password->widget()))
            field->setEchoMode(QLineEdit::Password);
    }
    GotoDlgCtrl(GetDlgItem(IDC_USER));
    SetDlgItemText(IDC_USER_LABEL, AfxLoadString(1).c_str());
    SetDlgItemText(IDC_PASSWORD_LABEL, AfxLoadString(2).c_str());
    SetWindowText(AfxLoadString(3).c_str());
    bringToForeground();
    return FALSE; // the focus is set
}

void CDceLoginDlg::OnOK()
{
    // Each buffer holds 255 characters plus the terminator, matching the limit=255 on both edit
    // controls.
    char userName[256] = "";
    char password[256] = "";
    if (CWnd* field = GetDlgItem(IDC_USER))
        field->GetWindowText(userName, sizeof userName);
    if (CWnd* field = GetDlgItem(IDC_PASSWORD))
        field->GetWindowText(password, sizeof password);

    char reason[DCE_STATUS_TEXT_LENGTH] = "";
    DceLoginContext context = DceLogin(userName, password, reason);
    // The password lives on only in its field.
    std::memset(password, 0, sizeof password);

    if (context) {
        char system[MAX_PATH] = "";
        UINT length = GetSystemDirectoryA(system, sizeof system);
        std::string helper = std::string(length < sizeof system ? system : "") + "/lukhelper.exe";
        ShellExecute(GetSafeHwnd(), "open", helper.c_str(), nullptr, nullptr, SW_HIDE);
        EndDialog(IDOK);
        return;
    }
    std::string text = AfxLoadString(5) + reason;
    std::string caption = AfxLoadString(4);
    UiMessageBox(GetSafeHwnd(), 5, text.c_str(), caption.c_str(), MB_OK);
    bringToForeground();
}

void CDceLoginDlg::bringToForeground()
{
    if (QWidget* window = widget()) {
        window->raise();
        window->activateWindow();
    }
}
