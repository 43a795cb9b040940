// The connection's configuration in the registry: values under the server client's key.
#pragma once

#include "Str.h"
#include "WinTypes.h"

// The text of a value under HKEY_LOCAL_MACHINE, key
// "SOFTWARE\Norvel\Lumaset Manager\Configuration\" (at most 300 bytes); empty when the key
// or the value is missing.
Str getRegistryValue(const char* valueName);
// The same with the registry's result: ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when the key or the
// value is missing; another error when the registry cannot be read.
LONG readRegistryValue(const char* valueName, Str& value);
