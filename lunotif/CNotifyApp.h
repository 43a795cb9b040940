// The notification receiver's application: one receiver per desktop, then its dialog until the
// user closes it.
#pragma once

#include "Desktop.h"

#include <string>

class CNotifyApp : public CWinApp
{
public:
    CNotifyApp();
    // Runs the program; FALSE as it has no main window left to run afterwards.
    BOOL InitInstance();

    std::string m_helpPath; // the system directory's "helpto~1.hlp"
    // The program's exit code: 1 when its window could not be shown to anyone.
    int m_exitCode = 0;
};
