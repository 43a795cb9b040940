// Stands in for the shell's start of a program (ShellExecute). Only the verb "open" (or none)
// of a program file is known. "\" separates folders like "/"; a name ending in ".exe" that is
// not there starts the program without the extension. The program runs on its own, detached
// from the caller, with the show command in the environment variable XN_SHOW_COMMAND (the way a
// Windows program receives it) and, when hidden, standard input from /dev/null.
#pragma once

#include "WinTypes.h"

#include "DeskTypes.h"

#define SW_SHOWNORMAL 1

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// A value above 32 when the program was started, else one of the SE_ERR numbers. The owner
// window is not used.
HINSTANCE ShellExecute(void* owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int showCommand);
