#include "RegistryValue.h"

#include <cstring>

#include "Registry.h"

Str getRegistryValue(const char* valueName)
{
    static const char key[] = "SOFTWARE\\Norvel\\Lumaset Manager\\Configuration\\";
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return Str();
    char value[300];
    DWORD size = sizeof value;
    DWORD type = 0;
    LONG rc =
        RegQueryValueEx(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        return Str();
    // A value that fills the buffer exactly may lack its terminator.
    value[size < sizeof value ? size : sizeof value - 1] = 0;
    return Str(value);
}
