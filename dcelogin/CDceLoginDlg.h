// The login dialog: a user name and a password; OK logs in to DCE and, on success, starts the
// DCE helper program and ends; on failure it shows DCE's reason and stays for another try.
#pragma once

#include "Desktop.h"

class CDceLoginDlg : public CDialog
{
public:
    static constexpr UINT IDD = 102;
    static constexpr int IDC_USER_LABEL = 1000;
    static constexpr int IDC_PASSWORD_LABEL = 1001;
    static constexpr int IDC_USER = 1002;
    static constexpr int IDC_PASSWORD = 1003;

    explicit CDceLoginDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void bringToForeground();
};
