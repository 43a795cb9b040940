// Attach and detach of the monitor library. The platform's loader calls the entry point when
// the spooler loads and frees the library; a failed attach makes the load fail.
#include "MonitorMain.h"

#include "CTrace.h"
#include "Library.h"
#include "PortMonitor.h"

HMODULE resourceModule = nullptr;
HMODULE monitorModule = nullptr;
const char* const MONITOR_NAME = "Lumaset Vuzedi";

extern "C" XN_EXPORT BOOL XnDllEntry(HINSTANCE module, DWORD reason, LPVOID)
{
    CTrace trace("DllEntryPoint", "LUMN");
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        monitorModule = module;
        resourceModule = LoadLibrary("xnresrc.dll");
        if (!resourceModule) {
            trace.writeError("The resource library xnresrc.dll cannot be loaded.");
            return FALSE;
        }
        return TRUE;
    case DLL_PROCESS_DETACH:
        if (resourceModule)
            FreeLibrary(resourceModule);
        resourceModule = nullptr;
        return TRUE;
    default:
        return TRUE;
    }
}
