// Stands in for the runtime's temporary file names (_tempnam, with the directory that the
// environment variable "TMP" names, else the system's temporary directory) and for deleting a
// file by name (DeleteFileA, DeleteFileW with a wide UTF-16 path that becomes UTF-8). A name
// taken first and created later leaves a gap in which another process can take it, so here the
// name is made and the file created in one step (mkstemp: new, owner-only).
#pragma once

#include <cstdio>
#include <string>

#include "WinTypes.h"

// Creates a new empty file in the temporary directory whose name starts with prefix and sets
// name to it; FALSE with GetLastError when it cannot be created, name then showing where.
BOOL CreateTempFile(LPCSTR prefix, std::string& name);

// The same in directory, the name made of prefix, six random characters and suffix
// ("temp-XXXXXX.att").
BOOL CreateTempFileIn(const std::string& directory, LPCSTR prefix, LPCSTR suffix,
                      std::string& name);

// Creates the file at path, which must not be there yet, for its owner alone (0600 whatever the
// umask: it holds a user's document) and opens it for writing; null with errno (EEXIST when the
// name is taken).
std::FILE* CreateOwnerOnlyFile(const std::string& path);

// TRUE when the file was deleted; FALSE with GetLastError (ERROR_FILE_NOT_FOUND ...).
BOOL DeleteFileA(LPCSTR path);
BOOL DeleteFileW(LPCWSTR path);
