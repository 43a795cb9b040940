// Load and unload handling of the client library: what runs when a process maps the library
// and when it lets it go. The process-wide objects of xnexport.h are built first, in their
// order; then the entry point runs for the attach, and for the detach before they go.
#include "xnexport.h"

#include "Library.h"
#include "TCPSocket.h"
#include "WinSock.h"

namespace
{

int startError = 0;

const char* startFailureText(int rc)
{
    switch (rc) {
    case WSAEINVAL:
        return "WSAStartup: Unsupported value";
    case WSASYSNOTREADY:
        return "WSAStartup: Not ready";
    case WSAVERNOTSUPPORTED:
        return "WSAStartup: Not supported version of WinSock";
    default:
        return "WSAStartup failed fro unknown reason";
    }
}

} // namespace

int libraryStartError()
{
    return startError;
}

HINSTANCE libraryModule()
{
    return libraryInstance;
}

static BOOL DllMain(HINSTANCE hInstDll, DWORD reason, LPVOID)
{
    CTrace trace("DllMain()", "LE02");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "DllMain()");
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        libraryInstance = hInstDll;
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("DLL_PROCESS_ATTACH hInstDll:",
                             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hInstDll)),
                             CTrace::HEXADECIMAL);
        WSADATA data{};
        int rc = WSAStartup(MAKEWORD(1, 1), &data);
        if (rc != 0) {
            if (trace.logs(CTrace::LOG_VARIABLES))
                trace.writeValue("iWSArc:", rc);
            if (trace.logs(CTrace::LOG_COMMENTS))
                trace.writeComment(startFailureText(rc));
            trace.writeError(startFailureText(rc));
            startError = rc;
            TCPSocket::loadStartError = rc;
            return FALSE;
        }
        if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
            if (trace.logs(CTrace::LOG_COMMENTS))
                trace.writeComment("Required WinSock version not available.");
            trace.writeError("Required WinSock version not available.");
            WSACleanup();
            startError = -1;
            TCPSocket::loadStartError = -1;
            return FALSE;
        }
        break;
    }
    case DLL_PROCESS_DETACH:
        if (trace.logs(CTrace::LOG_COMMENTS)) {
            trace.writeComment("DLL_PROCESS_DETACH");
            trace.writeComment("Unloading WinSock");
        }
        if (startError == 0)
            WSACleanup();
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("WinSock is cleanup complete");
        break;
    default:
        break;
    }
    if (trace.logs(CTrace::LOG_COMMENTS))
        trace.writeComment("return TRUE");
    return TRUE;
}

namespace
{

// Runs the entry point when the library is mapped and before its objects go at unload.
struct LibraryAttachment {
    LibraryAttachment()
    {
        // An object of this file that no other module can hold a copy of.
        HMODULE self = nullptr;
        GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&startError), &self);
        DllMain(self, DLL_PROCESS_ATTACH, nullptr);
    }
    ~LibraryAttachment() { DllMain(libraryInstance, DLL_PROCESS_DETACH, nullptr); }
};

LibraryAttachment attachment;

} // namespace
