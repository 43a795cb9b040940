#include "ProgramUsage.h"

#include <cstdio>
#include <cstring>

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
