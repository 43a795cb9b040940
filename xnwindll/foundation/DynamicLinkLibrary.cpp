/*
 * Wraps one library load made at run time. The handle stays null until load() succeeds, and
 * getHandle, getProcAddress and getStringResource each call load() first, so any of them can be
 * the first use, and a failed load is tried again on the next call. unload() clears the handle
 * whether or not the release succeeds, so a later unload, assignment or destructor finds nothing
 * to release.
 */
#include "DynamicLinkLibrary.h"

#include "CTrace.h"
#include "Library.h"

#include <cstdlib>

namespace
{

const int stringBufferSize = 2048;

} // namespace

DynamicLinkLibrary::DynamicLinkLibrary(const Str& path, int autoUnload)
    : handle(nullptr), path(path), autoUnload(autoUnload)
{
}

// Example: a variable set to C:\x, dir "bin" and module "a.dll" give "C:\x\bin\a.dll"; with the
// variable unset the path starts with the separator, as "\bin\a.dll".
DynamicLinkLibrary::DynamicLinkLibrary(char* envVar, char* dir, char* module, int autoUnload)
    : handle(nullptr), autoUnload(autoUnload)
{
    const char* base = envVar ? std::getenv(envVar) : nullptr;
    if (base)
        path.append(base);
    path.append("\\");
    path.append(dir ? dir : "");
    path.append("\\");
    path.append(module ? module : "");
}

DynamicLinkLibrary::DynamicLinkLibrary(const DynamicLinkLibrary& other)
    : handle(nullptr), path(other.path), autoUnload(other.autoUnload)
{
    if (other.handle)
        load();
}

DynamicLinkLibrary& DynamicLinkLibrary::operator=(const DynamicLinkLibrary& other)
{
    if (this != &other) {
        // Releases this object's own load before it takes the source's path, so the old library is
        // not left held.
        unload();
        path = other.path;
        autoUnload = other.autoUnload;
        if (other.handle)
            load();
    }
    return *this;
}

DynamicLinkLibrary::~DynamicLinkLibrary()
{
    if (autoUnload)
        unload();
}

int DynamicLinkLibrary::load()
{
    CTrace trace("int DynamicLinkLibrary::load()", "DYNA");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "int DynamicLinkLibrary::load()");
    // An existing handle returns 0 at once, after the entry line.
    if (handle)
        return 0;
    handle = LoadLibrary(path.ptr());
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("path:", path.ptr());
        // GetLastError is read only after a failed load, so a success logs 0 rather than an old
        // code.
        trace.writeValue("GetLastError:", static_cast<unsigned long>(handle ? 0 : GetLastError()));
    }
    return handle ? 0 : 1;
}

int DynamicLinkLibrary::unload()
{
    if (!handle)
        return 0;
    BOOL released = FreeLibrary(handle);
    handle = nullptr;
    return released ? 1 : 0;
}

HMODULE DynamicLinkLibrary::getHandle()
{
    load();
    return handle;
}

int DynamicLinkLibrary::getProcAddress(const char* name, void** fn)
{
    // A failed load passes its 1 on and leaves fn untouched.
    if (int rc = load())
        return rc;
    *fn = reinterpret_cast<void*>(GetProcAddress(handle, name));
    return *fn ? 0 : 1;
}

int DynamicLinkLibrary::getProcAddress(unsigned long, void**)
{
    return -1;
}

Str DynamicLinkLibrary::getStringResource(int id)
{
    if (load())
        return Str();
    char buf[stringBufferSize];
    // A missing string or a failed LoadString gives an empty result; a longer string is cut to fit
    // the 2048-byte buffer.
    if (!LoadString(handle, static_cast<UINT>(id), buf, sizeof buf))
        buf[0] = '\0';
    return Str(buf);
}
