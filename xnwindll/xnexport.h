// The client library's process-wide objects, built when the library loads and destroyed when
// it unloads, and the outcome of its start.
#pragma once

#include "DynamicLinkLibrary.h"
#include "Str.h"
#include "WinTypes.h"

// The library's own module handle, for its own dialogs and strings.
extern HINSTANCE libraryInstance;
// The resource library "xnresrc.dll", loaded when the first client message text is needed.
extern DynamicLinkLibrary resourceLibrary;
// The name of the "kvtmsg" message catalogue.
extern Str kvtmsg;

// A Linux library cannot refuse to load, so a failed start of Windows Sockets at load is kept
// here: 0 when the library started, else the Windows Sockets error number, or -1 when another
// version than 1.1 was offered. Code that needs the start checks this and reports it.
int libraryStartError();
