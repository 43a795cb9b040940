// dcelogin: logs the user in to DCE and starts the DCE helper program.
#include "CDceLoginApp.h"
#include "ProgramUsage.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"

int main(int argc, char** argv)
{
    startProcess();
    // The program asks for everything in its window: an argument is a mistake, said before any
    // window opens.
    const int refused = CheckNoArguments(
        argc, argv, "dcelogin: logs you in to DCE in a window, then starts lukhelper\n");
    if (refused >= 0)
        return refused;
    CDceLoginApp app;
    app.InitInstance();
    return endProgram(app.m_exitCode);
}
