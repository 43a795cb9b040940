// LUJOBS: the jobs of one printer of the print server, started as "lujobs HOST PORT PRINTER".
#include "CLujobsApp.h"
#include "JobListSettings.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"
#include "ProgramUsage.h"
#include "ServerAddress.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

const char* const USAGE = "usage: lujobs HOST PORT PRINTER\n";
const char* const NEEDED = "a server host, its port and a printer are needed";

// Why the arguments cannot be run with (empty when they can): host, port and printer are three
// tokens however they are separated; none of them is an option ("-1" is a port that is no
// number, not an option).
std::string commandLineFault(int argc, char** argv)
{
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(argv[i]) + ' ';
    const std::vector<std::string> tokens = LujobsTokens(arguments, 4);
    for (const std::string& token : tokens) {
        if (token.size() > 1 && token[0] == '-' &&
            !std::isdigit(static_cast<unsigned char>(token[1])))
            return "unknown option " + token;
    }
    if (tokens.size() < 3)
        return NEEDED;
    if (tokens.size() > 3)
        return "one printer at a time: " + Quoted(tokens[3]) + " is an argument too many";
    int port = 0;
    if (!ServerAddress::portNumber(Str(tokens[1].c_str()), port))
        return "the port " + Quoted(tokens[1]) + " is not a number from 1 to 65535";
    return "";
}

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
    // A command line the window could not run with ends the program before any window; the
    // shell is told why.
    if (const std::string why = commandLineFault(argc, argv); !why.empty())
        return RefuseCommandLine((std::string(ProgramName()) + ": " + why + "\n").c_str(), USAGE);
    LujobsCommandLine tokens;
    if (!ParseLujobsCommandLine(commandLine, InstallDirectory(), tokens))
        return RefuseCommandLine((std::string(ProgramName()) + ": " + NEEDED + "\n").c_str(),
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
