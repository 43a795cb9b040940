/*
 * Shows the login dialog once, taking resources from the utility's resource library when it loads,
 * and sets exit code 1 when the dialog cannot open.
 */
#include "CDceLoginApp.h"

#include "CDceLoginDlg.h"
#include "Library.h"

#include <cstdio>

BOOL CDceLoginApp::InitInstance()
{
    if (HMODULE own = LoadLibrary("dceloginres.dll"))
        AfxSetResourceHandle(own);
    CDceLoginDlg dlg;
    if (dlg.DoModal() == -1) {
        std::fprintf(stderr, "dcelogin: the login window cannot be shown: nobody can see it (no "
                             "display, and no script answer)\n");
        m_exitCode = 1;
    }
    return FALSE;
}
