// LUNOTIF: shows the print server's notification mails, received on TCP port 25.
#include "CNotifyApp.h"

int main()
{
    CNotifyApp app;
    app.InitInstance();
    return app.m_exitCode;
}
