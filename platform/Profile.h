// Stands in for Windows profile (INI) files: "[section]" lines and "key=value" lines, section
// and key names compared without regard to case. A write takes a lock file beside the file,
// rewrites it into a new one and renames that over the old (StoreFile.h), so a reader never
// sees half a file and concurrent writers lose nothing.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <string>
#include <vector>

// Copies the value (or the default when the file, section or key is missing) into buf, cut to
// size - 1 characters; returns the characters copied. A null key lists the section's keys, a
// null section lists the sections, each name NUL-terminated and the list ended by a second NUL.
// GetLastError is ERROR_SUCCESS when the file was read, else why not (ERROR_FILE_NOT_FOUND when
// there is none).
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buf,
                              DWORD size, LPCSTR fileName);

// Sets key=value in section, creating file and section as needed; a null value removes the
// key, a null key the whole section. FALSE with GetLastError when the file cannot be written,
// and ERROR_INVALID_PARAMETER for a name or value holding a line break.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// One value of a profile file, as WritePrivateProfileString takes it.
struct ProfileValue {
    LPCSTR section;
    LPCSTR key;
    LPCSTR value;
};

// Creates the file holding one empty line and then the values, each set as
// WritePrivateProfileString sets it; the file appears with all of them or not at all. FALSE
// with GetLastError: ERROR_ALREADY_EXISTS when the file is there already (it is left as it is).
BOOL CreatePrivateProfile(LPCSTR fileName, const std::vector<ProfileValue>& values);

// What the calling thread's last call above found wrong with its file, for a message ("it is a
// folder, not a file", "its lock file FILE cannot be taken: Permission denied", "line 3 holds
// a NUL byte, and is left out"); empty when the call found nothing wrong. A missing file is
// "there is no such file". A UTF-8 byte-order mark at the start of a file is read past, and
// kept there when the file is rewritten.
std::string ProfileLastProblem();
