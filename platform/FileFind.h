// Stands in for the Windows directory search (FindFirstFileA, FindNextFileA, FindClose). The
// pattern's directory is read with readdir and its names are matched against the pattern's last
// element with fnmatch ("*", "?", case-sensitive, dot files and the "." and ".." entries
// included as Windows includes them). Matches come back sorted by name, so a search is
// deterministic. "/" and "\" both separate the directory part of the pattern.
// GetFileAttributesA stands in for the attribute query: the entry itself is described (lstat),
// so a symbolic link answers as a reparse point, and what is neither a regular file, a folder
// nor a link (devices, pipes, sockets) as a device.
#pragma once

#include "WinTypes.h"

#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_DEVICE 0x40
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    char cFileName[MAX_PATH];
};

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#endif

// The first match, and a handle for the rest; INVALID_HANDLE_VALUE when nothing matches or the
// directory cannot be read.
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// The next match; FALSE when there is none left.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);

// The attributes of the entry at path; INVALID_FILE_ATTRIBUTES with GetLastError when there is
// none.
DWORD GetFileAttributesA(LPCSTR path);
