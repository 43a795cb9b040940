// Stand-in for the DCE helper program that the login utility starts. It only records that it
// ran: one line appended to the file named by XN_LUKHELPER_LOG, with its arguments and the show
// command it was started with (XN_SHOW_COMMAND, set by the desktop layer's ShellExecute). Any
// arguments are recorded as given; only "--help" (or "-h") alone asks for its usage instead.
#include "ProgramUsage.h"
#include "ProcessStart.h"
#include "ProgramOutput.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    startProcess();
    if (HelpAsked(argc, argv))
        return ShowHelp("lukhelper: stand-in for the DCE helper program: records that it ran, "
                        "with its arguments and show command, in the file named by "
                        "XN_LUKHELPER_LOG\n",
                        "usage: lukhelper [ARGUMENT ...]\n");
    const char* file = std::getenv("XN_LUKHELPER_LOG");
    if (!file || !*file)
        return 0;
    std::FILE* out = std::fopen(file, "a");
    if (!out)
        return 1;
    const char* show = std::getenv("XN_SHOW_COMMAND");
    std::fprintf(out, "lukhelper ran show=%s arguments=%d", show ? show : "(none)", argc - 1);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, " %s", argv[i]);
    std::fputc('\n', out);
    return endProgram(std::fclose(out) == 0 ? 0 : 1);
}
