// LUJOBS: the jobs of one printer of the print server, started as "lujobs HOST PORT PRINTER".
#include "CLujobsApp.h"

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
    return app.Run();
}
