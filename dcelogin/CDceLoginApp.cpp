#include "CDceLoginApp.h"

#include "CDceLoginDlg.h"
#include "Library.h"

BOOL CDceLoginApp::InitInstance()
{
    if (HMODULE own = LoadLibrary("dceloginres.dll"))
        AfxSetResourceHandle(own);
    CDceLoginDlg dlg;
    dlg.DoModal();
    return FALSE;
}
