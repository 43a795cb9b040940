// dcelogin: logs the user in to DCE and starts the DCE helper program.
#include "CDceLoginApp.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // The program asks for everything in its window: an argument is a mistake, said before any
    // window opens.
    if (argc > 1) {
        const bool help =
            argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
        std::FILE* out = help ? stdout : stderr;
        if (help)
            std::fputs("dcelogin: logs you in to DCE in a window, then starts lukhelper\n", out);
        else
            std::fprintf(out, "dcelogin: takes no arguments (given: %s)\n", argv[1]);
        std::fputs("usage: dcelogin\n", out);
        return help ? 0 : 1;
    }
    CDceLoginApp app;
    app.InitInstance();
    return app.m_exitCode;
}
