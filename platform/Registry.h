// Stands in for the Windows registry. The store is one text file (path in env XN_REGISTRY,
// default /etc/lumaset/registry) with a "[HIVE\key\path]" section per key and
// "name"="text", "name"=dword:0000002a or "name"=hex:01,02 lines; ";" or "#" start a comment.
// Readers see other processes' writes: every call looks at the file, and reads and parses it
// again when it is another file or changed since the last read (a parsed store is reused only
// while the file stays the same, so enumerating n keys costs O(n) in all). A write takes a
// lock file beside the store, writes the store into a new file, syncs it and renames it over
// the old one, so concurrent writers never lose each other's values. The new file differs only
// in the lines of the change: a value's line (a new one after the key's last value), a new
// key's section (at the end), or a deleted key's sections, each with the comment lines directly
// above its header; every other line (comments, blank lines, order) stays byte for byte. A store
// that does not parse is reported (ERROR_BADDB and a line on standard error) and never rewritten.
// Key paths and value names compare without regard to ASCII letter case, as on Windows. The
// store must be a regular file of at most StoreFileLimit bytes, else it is reported as a store
// that does not parse, as is a line that could not be kept whole (a NUL in a key's path, a
// value's name or a text) and a store that begins with a UTF-8 byte-order mark;
// a key path holding a line break is refused with ERROR_INVALID_PARAMETER, and a change that
// would make the store larger than StoreFileLimit with ERROR_FILE_TOO_LARGE, the store kept as
// it was. A store named through symbolic links is rewritten where they lead; the links stay.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>

struct RegistryKey;
using HKEY = RegistryKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Results are ERROR_SUCCESS or a Windows error number (ERROR_FILE_NOT_FOUND for a missing key
// or value, ERROR_MORE_DATA when the buffer is short, ERROR_BADDB for a malformed store ...).
LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                    REGSAM access, void* security, PHKEY result, DWORD* disposition);
LONG RegQueryValueEx(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
LONG RegSetValueEx(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, LPCSTR name);
LONG RegDeleteKey(HKEY key, LPCSTR subKey);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                  LPSTR keyClass, DWORD* classSize, void* lastWriteTime);
LONG RegCloseKey(HKEY key);
// Whether the key opens for reading (opened and closed again at once).
bool RegKeyOpens(HKEY root, LPCSTR subKey);

// Of this stand-in only, for messages that name the store: the store file this process reads,
// and what the last use of it on this thread found wrong ("line 5 is malformed", "not a
// regular file", "there is no such file", "its lock file cannot be taken: ..."); empty when it
// used a store without fault.
std::string RegStorePath();
std::string RegLastStoreProblem();
