// LUJOBS: the jobs of one printer of the print server, started as "lujobs HOST PORT PRINTER".
#include "CLujobsApp.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The process's command line, as one text: the program's path, then its arguments.
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i)
            commandLine += ' ';
        commandLine += argv[i];
    }
    CLujobsApp app;
    if (!app.InitInstance(commandLine))
        return 1;
    if (app.Run() == -1) {
        std::fprintf(stderr, "lujobs: the job list cannot be shown: nobody can see it (no "
                             "display, and no script answer)\n");
        return 1;
    }
    return 0;
}
