// The DCE login utility's application: the login dialog, then the end.
#pragma once

#include "Desktop.h"

class CDceLoginApp : public CWinApp
{
public:
    CDceLoginApp() : CWinApp("dcelogin") {}
    // Runs the dialog; FALSE as the program ends with it.
    BOOL InitInstance();
    // The program's exit code: 1 when its window could not be shown to anyone.
    int m_exitCode = 0;
};
