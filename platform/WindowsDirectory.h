// Stands in for the Windows directory (GetWindowsDirectoryA) and the system directory
// (GetSystemDirectoryA). Linux has none, so the directory
// is named by the environment variable WINDIR, as Windows itself names it, and is "/" when the
// variable is not set or empty.
#pragma once

#include "WinTypes.h"

// Copies the directory into buf and returns its length; when it does not fit in size bytes
// (terminator included), buf is untouched and the size needed is returned.
UINT GetWindowsDirectoryA(LPSTR buf, UINT size);

// The system directory, where Windows keeps the programs that every program may start: here
// the folder of the running program, where an installation keeps its programs. The same
// contract as GetWindowsDirectoryA; 0 with GetLastError when the program's path is unknown.
UINT GetSystemDirectoryA(LPSTR buf, UINT size);
