// LUJOBS: the jobs of one printer of the print server, started as "lujobs HOST PORT PRINTER".
#include "CLujobsApp.h"
#include "JobListSettings.h"
#include "ProgramUsage.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"

#include <cstdio>
#include <string>

namespace
{

const char* const USAGE = "usage: lujobs HOST PORT PRINTER\n";

int runJobList(int argc, char** argv)
{
    if (HelpAsked(argc, argv))
        return ShowHelp("lujobs: the jobs of PRINTER on the print server at HOST:PORT\n", USAGE);
    // The process's command line, as one text: the program's path, then its arguments.
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i)
            commandLine += ' ';
        commandLine += argv[i];
    }
    // Without all three the program ends without a window; the shell is told why.
    LujobsCommandLine tokens;
    if (!ParseLujobsCommandLine(commandLine, InstallDirectory(), tokens))
        return RefuseCommandLine("lujobs: a server host, its port and a printer are needed\n",
                                 USAGE);
    CLujobsApp app;
    if (!app.InitInstance(commandLine)) {
        std::fprintf(stderr, "lujobs: the job list cannot be started\n");
        return 1;
    }
    if (app.Run() == -1) {
        std::fprintf(stderr, "lujobs: the job list cannot be shown: nobody can see it (no "
                             "display, and no script answer)\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    startProcess();
    return endProgram(runJobList(argc, argv));
}
