// dcelogin: logs the user in to DCE and starts the DCE helper program.
#include "CDceLoginApp.h"

int main()
{
    CDceLoginApp app;
    app.InitInstance();
    return app.m_exitCode;
}
