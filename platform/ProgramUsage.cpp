#include "ProgramUsage.h"

#include <cstdio>
#include <cstring>
#include <string>

bool HelpAsked(int argc, char* const* argv)
{
    return argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

int ShowHelp(const char* about, const char* usage)
{
    std::fputs(about, stdout);
    std::fputs(usage, stdout);
    // A help nobody could read (a closed or full output) is no success.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int RefuseCommandLine(const char* why, const char* usage)
{
    if (why)
        std::fputs(why, stderr);
    std::fputs(usage, stderr);
    return 2;
}

int CheckNoArguments(int argc, char* const* argv, const char* name, const char* about)
{
    const std::string usage = std::string("usage: ") + name + "\n";
    if (HelpAsked(argc, argv))
        return ShowHelp(about, usage.c_str());
    if (argc <= 1)
        return -1;
    const std::string why = std::string(name) + ": takes no arguments (given: " + argv[1] + ")\n";
    return RefuseCommandLine(why.c_str(), usage.c_str());
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}
