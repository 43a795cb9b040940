// The connection's configuration in the registry: values under the server client's key.
#pragma once

#include "Str.h"

// The text of a value under HKEY_LOCAL_MACHINE, key
// "SOFTWARE\Norvel\Lumaset Manager\Configuration\" (at most 300 bytes); empty when the key
// or the value is missing.
Str getRegistryValue(const char* valueName);
