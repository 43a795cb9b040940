// A library loaded by name at run time, on first use: functions by name, string resources by
// number, released when the object goes if it was made to. A failed load is tried again at the
// next use.
//
// A copy that is made or assigned while the source holds the library takes a load of its own,
// so each object releases only the load it holds and no library is released twice.
#pragma once

#include "Str.h"
#include "WinTypes.h"

class DynamicLinkLibrary
{
public:
    DynamicLinkLibrary(const Str& path, int autoUnload);
    // path = value of envVar, "\", dir, "\", module; an unset variable contributes nothing.
    DynamicLinkLibrary(char* envVar, char* dir, char* module, int autoUnload);
    DynamicLinkLibrary(const DynamicLinkLibrary& other);
    DynamicLinkLibrary& operator=(const DynamicLinkLibrary& other);
    ~DynamicLinkLibrary();

    int load();   // 0 loaded (or already held), 1 failed
    int unload(); // 1 when released, 0 when nothing was held or releasing failed
    HMODULE getHandle();
    int getProcAddress(const char* name, void** fn);      // 0 found, 1 not
    int getProcAddress(unsigned long ordinal, void** fn); // not supported: -1
    Str getStringResource(int id);

private:
    HMODULE handle;
    Str path;
    int autoUnload;
};
