/*
 * Loads shared objects in place of Windows libraries and keeps its own table of the handles it
 * gave out, counting loads per handle under one mutex. LoadLibrary turns a Windows file name into
 * a shared-object path, dlopens it and runs the library's attach entry only on the first counted
 * load; FreeLibrary counts down and runs the detach entry only on the last. GetProcAddress,
 * GetResourceData and LoadString refuse any handle missing from the table before they call dlsym.
 * GetModuleHandleEx enters an already mapped library into the table, counting a load only when it
 * holds the library.
 */
#include "Library.h"

#include "FaultHooks.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>


namespace
{

// Handles this layer gave out, with the loads still to release; others are refused.
std::mutex modulesLock;
// Maps each handle to its number of unreleased loads. An entry can sit at 0 when GetModuleHandleEx
// recorded it without holding it; known accepts such an entry and FreeLibrary refuses it.
std::unordered_map<HMODULE, int> modules;

bool endsWithNoCase(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // Only the string's letters are lowered, so tail must be written in lower case.
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
            return false;
    }
    return true;
}

// Turns "sub\xnresrc.DLL" into "sub/libxnresrc.so" and "foo" into "libfoo.so". A base with any
// other extension, such as "foo.so", stays as it is, and a dot in the directory part does not
// count as an extension.
std::string sharedObjectName(const char* fileName)
{
    std::string path(fileName);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = path.substr(dir.size());
    if (base.find('.') == std::string::npos)
        base += ".dll";
    if (endsWithNoCase(base, ".dll"))
        base = "lib" + base.substr(0, base.size() - 4) + ".so";
    return dir + base;
}

// The folder of this layer's own shared object, with its trailing "/".
std::string ownDirectory()
{
    Dl_info info{};
    // Passing the address of a function defined in this file makes dladdr report the object this
    // code is linked into, not the caller's object.
    if (!dladdr(reinterpret_cast<const void*>(&sharedObjectName), &info) || !info.dli_fname)
        return "";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool known(HMODULE module)
{
    std::lock_guard<std::mutex> hold(modulesLock);
    return modules.count(module) != 0;
}

XnResourceEntry resourceEntry(HMODULE module)
{
    if (!known(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* entry = dlsym(module, XN_RESOURCE_ENTRY);
    if (!entry)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return reinterpret_cast<XnResourceEntry>(entry);
}

// The exported name behind an ordinal, or null when the library has no such ordinal.
const char* ordinalName(HMODULE module, unsigned ordinal)
{
    auto table = static_cast<const XnOrdinal*>(dlsym(module, XN_ORDINAL_TABLE));
    // The loop stops at the row with ordinal 0, so ordinal 0 never matches. A library with no
    // table gives null.
    for (; ordinal != 0 && table && table->ordinal != 0; ++table) {
        if (table->ordinal == ordinal)
            return table->name;
    }
    return nullptr;
}

} // namespace

HMODULE LoadLibrary(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (PlatformFaulted("library.load", fileName))
        return nullptr;
    std::string file = sharedObjectName(fileName);
    // A bare name is looked for beside this layer first, as its RUNPATH $ORIGIN says: the
    // dynamic linker may not see that RUNPATH when dlopen is intercepted (sanitizers).
    if (file.find('/') == std::string::npos) {
        std::string beside = ownDirectory() + file;
        if (::access(beside.c_str(), F_OK) == 0)
            file = beside;
    }
    HMODULE module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        // dlerror gives only text, so a missing file is told apart by its wording; any other
        // wording reads as ERROR_BAD_EXE_FORMAT.
        SetLastError(why && std::strstr(why, "No such file") ? ERROR_MOD_NOT_FOUND
                                                             : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> hold(modulesLock);
        // dlopen gives the same handle for each load of one object, so the count shows whether
        // this load is the first. Only the first load looks for the attach entry.
        first = modules[module]++ == 0;
    }
    auto entry = reinterpret_cast<XnDllEntryPoint>(first ? dlsym(module, XN_DLL_ENTRY) : nullptr);
    // When the attach is refused, the whole table entry is erased, because this was the first load
    // and its count was 1. The dlclose then undoes this call's dlopen.
    if (entry && !entry(module, DLL_PROCESS_ATTACH, nullptr)) {
        entry(module, DLL_PROCESS_DETACH, nullptr);
        {
            std::lock_guard<std::mutex> hold(modulesLock);
            modules.erase(module);
        }
        dlclose(module);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(modulesLock);
        auto it = modules.find(module);
        if (it == modules.end() || it->second == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Each LoadLibrary did its own dlopen, so every successful FreeLibrary does one dlclose.
        // Only the last one runs the detach entry, and it does so before the object can be
        // unmapped.
        last = --it->second == 0;
        if (last)
            modules.erase(it);
    }
    if (last) {
        if (auto entry = reinterpret_cast<XnDllEntryPoint>(dlsym(module, XN_DLL_ENTRY)))
            entry(module, DLL_PROCESS_DETACH, nullptr);
    }
    if (dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    if (!known(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A value below 0x10000 is an ordinal made by MAKEINTRESOURCE, not a pointer. It is swapped
    // for the exported name, or for null when the table has no such ordinal, which ends in
    // ERROR_PROC_NOT_FOUND.
    if (name && IS_INTRESOURCE(name))
        name = ordinalName(module, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
    void* fn = name ? dlsym(module, name) : nullptr;
    if (!fn)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(fn);
}

const void* GetResourceData(HMODULE module, UINT kind, UINT id, DWORD* size)
{
    XnResourceEntry entry = resourceEntry(module);
    if (!entry)
        return nullptr;
    unsigned n = 0;
    const void* data = entry(kind, id, &n);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (size)
        *size = n;
    return data;
}

int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size)
{
    if (!buf || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The buffer is emptied first, so a missing string still leaves an empty, terminated text.
    buf[0] = '\0';
    DWORD length = 0;
    const char* text = static_cast<const char*>(GetResourceData(module, RT_STRING, id, &length));
    if (!text)
        return 0;
    // For example, a 10-byte string with size 4 copies 3 bytes, ends them with a NUL and returns
    // 3.
    size_t n = std::min<size_t>(length, static_cast<size_t>(size) - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

BOOL GetModuleHandleEx(DWORD flags, LPCSTR name, HMODULE* module)
{
    Dl_info info{};
    if (!module || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || !name ||
        !dladdr(name, &info) || !info.dli_fname) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RTLD_NOLOAD only finds an object that is already mapped, and when it finds one it raises the
    // dynamic linker's own count by one.
    HMODULE handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    bool hold = !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
    if (!hold)
        dlclose(handle); // still mapped: the address lies in it
    std::lock_guard<std::mutex> lock(modulesLock);
    // The handle enters the table even when it is not held, so the other functions accept it;
    // FreeLibrary refuses it while its count is 0.
    modules[handle] += hold ? 1 : 0;
    *module = handle;
    return TRUE;
}
