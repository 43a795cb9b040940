// Stands in for Windows run-time library loading over the dynamic linker. LoadLibrary maps a
// Windows file name to a shared object: "xnresrc.dll" opens "libxnresrc.so" through the
// library search path (RUNPATH $ORIGIN of this layer, LD_LIBRARY_PATH ...), a name without an
// extension gets ".dll" first, and "\" separates directories like "/". A file that is not
// there fails with ERROR_MOD_NOT_FOUND, one that cannot be loaded with ERROR_BAD_EXE_FORMAT.
//
// Resources: every resource library exports one C function, XN_RESOURCE_ENTRY, that answers a
// resource by kind and number. LoadString and GetResourceData read through it.
#pragma once

#include "LastError.h"
#include "WinTypes.h"

#include <cstdint>

#define RT_DIALOG 5u
#define RT_STRING 6u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L

// The entry point of a resource library: the resource's bytes (a string: its NUL-terminated
// text) and its size in *size, or null when the library has no such resource. The bytes stay
// valid while the library is loaded.
#define XN_RESOURCE_ENTRY "XnResource"
extern "C" {
typedef const void* (*XnResourceEntry)(unsigned kind, unsigned id, unsigned* size);
}

// Functions by ordinal: GetProcAddress given MAKEINTRESOURCE(n) in place of a name looks n up in
// the table that the library exports under XN_ORDINAL_TABLE (ordinal and exported name per row,
// ended by a row with ordinal 0), as a Windows library's export table maps its ordinals.
#define XN_ORDINAL_TABLE "XnOrdinals"
extern "C" {
struct XnOrdinal {
    unsigned ordinal;
    const char* name;
};
}
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i)                                                                         \
    (reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#endif

HMODULE LoadLibrary(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// Copies string resource id into buf, cut to size - 1 bytes, and returns the bytes copied;
// 0 with GetLastError when the module has no such string.
int LoadString(HINSTANCE module, UINT id, LPSTR buf, int size);

// The raw bytes of a resource of any kind; null with GetLastError when it is missing.
const void* GetResourceData(HMODULE module, UINT kind, UINT id, DWORD* size);

// A library may export an entry point by this name, BOOL (HINSTANCE, DWORD reason, LPVOID), that
// LoadLibrary calls with DLL_PROCESS_ATTACH when it maps the library for the first time, and
// FreeLibrary with DLL_PROCESS_DETACH before it lets the last load go. An attach that answers
// FALSE is undone (detach, unload) and the load fails with ERROR_DLL_INIT_FAILED.
#define XN_DLL_ENTRY "XnDllEntry"
#define ERROR_DLL_INIT_FAILED 1114L
extern "C" {
typedef BOOL (*XnDllEntryPoint)(HINSTANCE module, DWORD reason, LPVOID reserved);
}

// Why a library's entry point is called.
#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// With FROM_ADDRESS, the module that holds the address named by name (a function or object of
// that module). With UNCHANGED_REFCOUNT the module is not held; otherwise FreeLibrary it.
BOOL GetModuleHandleEx(DWORD flags, LPCSTR name, HMODULE* module);
