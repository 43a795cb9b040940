/*
 * Reads one string value from a fixed key under HKEY_LOCAL_MACHINE into a Str; getRegistryValue
 * drops readRegistryValue's result code.
 */
#include "RegistryValue.h"

#include <cstring>

#include "Registry.h"

Str getRegistryValue(const char* valueName)
{
    Str value;
    readRegistryValue(valueName, value);
    return value;
}

LONG readRegistryValue(const char* valueName, Str& text)
{
    static const char key[] = "SOFTWARE\\Norvel\\Lumaset Manager\\Configuration\\";
    // Cleared first, so every failure, including a value longer than the 300-byte buffer
    // (ERROR_MORE_DATA), leaves the text empty.
    text = "";
    HKEY handle = nullptr;
    if (LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle))
        return rc;
    char value[300];
    DWORD size = sizeof value;
    DWORD type = 0;
    LONG rc =
        RegQueryValueEx(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    // Closed before the result is checked, so the handle is released on failure too.
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A value that fills the buffer exactly may lack its terminator.
    value[size < sizeof value ? size : sizeof value - 1] = 0;
    text = value;
    return ERROR_SUCCESS;
}
