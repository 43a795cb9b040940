// Stands in for the Windows directory (GetWindowsDirectoryA). Linux has none, so the directory
// is named by the environment variable WINDIR, as Windows itself names it, and is "/" when the
// variable is not set or empty.
#pragma once

#include "WinTypes.h"

// Copies the directory into buf and returns its length; when it does not fit in size bytes
// (terminator included), buf is untouched and the size needed is returned.
UINT GetWindowsDirectoryA(LPSTR buf, UINT size);
