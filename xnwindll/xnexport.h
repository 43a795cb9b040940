// The client library's process-wide objects, built when the library loads and destroyed when
// it unloads, and the outcome of its start.
#pragma once

#include "CTrace.h"
#include "MessageText.h"
#include "Str.h"
#include "WinTypes.h"

// Defined inline, in the order they are built (after the resource library of MessageText.h),
// so that the two builds of the library share one set when a process loads both.
// The process trace object: finds the workspace directory and reads "trace.cfg".
inline CTrace processTrace;
// The name of the "kvtmsg" message catalogue.
inline Str kvtmsg("kvtmsg");
// The library's own module handle, for its own dialogs and strings. Unlike the objects above it
// names the build that holds the code, so each build keeps its own: luzeph's strings are not
// xnclntif's, and a process may hold both.
[[gnu::visibility("hidden")]] inline HINSTANCE libraryInstance = nullptr;

// A Linux library cannot refuse to load, so a failed start of Windows Sockets at load is kept
// here: 0 when the library started, else the Windows Sockets error number, or -1 when another
// version than 1.1 was offered. Code that needs the start checks this and reports it.
int libraryStartError();
// libraryInstance as the build recorded it at attach, for code outside the library.
HINSTANCE libraryModule();
