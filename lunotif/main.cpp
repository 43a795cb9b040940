// LUNOTIF: shows the print server's notification mails, received on TCP port 25.
#include "CNotifyApp.h"
#include "ProgramUsage.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"

int main(int argc, char** argv)
{
    startProcess();
    // An argument is a mistake, said before the port is taken or any window opens.
    const int refused = CheckNoArguments(argc, argv,
                                         "lunotif: receives the print server's notification "
                                         "mails on TCP port 25 and shows them in a window\n");
    if (refused >= 0)
        return refused;
    CNotifyApp app;
    app.InitInstance();
    return endProgram(app.m_exitCode);
}
