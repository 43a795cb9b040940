// What the spooler binds: the Windows NT build exports its port functions by name; the
// Windows 95 build exports only InitializeMonitorEx, which fills the spooler's table.
#include "CTrace.h"
#include "LastError.h"
#include "PortEntries.h"
#include "PortMonitor.h"
#include "Spooling.h"

namespace
{

// Every port call treats the spooler's handle as a PortRecord pointer; the static_cast does no
// check of its own, so the handle has to be one the open call produced.
PortRecord* recordOf(HANDLE port)
{
    return static_cast<PortRecord*>(port);
}

} // namespace

#ifdef UNICODE

extern "C" {

// Does nothing and reports success; the NT build needs no setup at initialization.
XN_EXPORT BOOL InitializeMonitor(LPWSTR)
{
    return TRUE;
}

// Each wide export forwards to the build-neutral T function, whose TCHAR is WCHAR in this build,
// so no text is converted at this layer.
XN_EXPORT BOOL EnumPortsW(LPWSTR name, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                          DWORD* returned)
{
    return EnumPortsT(name, level, ports, size, needed, returned);
}

XN_EXPORT BOOL OpenPort(LPWSTR name, HANDLE* port)
{
    return OpenPortT(name, port);
}

XN_EXPORT BOOL StartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level,
                            BYTE* docInfo)
{
    return StartDocPortT(recordOf(port), printerName, jobId, level, docInfo);
}

XN_EXPORT BOOL WritePort(HANDLE port, BYTE* buffer, DWORD size, DWORD* written)
{
    return WritePortT(recordOf(port), buffer, size, written);
}

XN_EXPORT BOOL ReadPort(HANDLE port, BYTE* buffer, DWORD size, DWORD* read)
{
    return ReadPortT(recordOf(port), buffer, size, read);
}

XN_EXPORT BOOL EndDocPort(HANDLE port)
{
    return EndDocPortT(recordOf(port));
}

XN_EXPORT BOOL ClosePort(HANDLE port)
{
    return ClosePortT(recordOf(port));
}

XN_EXPORT BOOL AddPortW(LPWSTR name, HWND window, LPWSTR monitorName)
{
    return AddPortT(name, window, monitorName);
}

XN_EXPORT BOOL DeletePortW(LPWSTR name, HWND window, LPWSTR portName)
{
    return DeletePortT(name, window, portName);
}

XN_EXPORT BOOL ConfigurePortW(LPWSTR name, HWND window, LPWSTR portName)
{
    return ConfigurePortT(name, window, portName);
}

} // extern "C"

#else

namespace
{

// The 8-bit build's port functions stay in an anonymous namespace; the spooler reaches them only
// through the table that InitializeMonitorEx fills.
BOOL enumPorts(LPSTR name, DWORD level, BYTE* ports, DWORD size, DWORD* needed, DWORD* returned)
{
    return EnumPortsT(name, level, ports, size, needed, returned);
}

BOOL openPort(LPSTR name, HANDLE* port)
{
    return OpenPortT(name, port);
}

BOOL LocalmonStartDocPort(HANDLE port, LPSTR printerName, DWORD jobId, DWORD level,
                          BYTE* docInfo)
{
    // Of these entries, only StartDocPort traces its entry, and only when function logging is on.
    CTrace trace("LocalmonStartDocPort", "LUMN");
    if (trace.logs(CTrace::LOG_FUNCTIONS))
        trace.writeValue(">", "LocalmonStartDocPort");
    return StartDocPortT(recordOf(port), printerName, jobId, level, docInfo);
}

BOOL writePort(HANDLE port, BYTE* buffer, DWORD size, DWORD* written)
{
    return WritePortT(recordOf(port), buffer, size, written);
}

BOOL readPort(HANDLE port, BYTE* buffer, DWORD size, DWORD* read)
{
    return ReadPortT(recordOf(port), buffer, size, read);
}

BOOL endDocPort(HANDLE port)
{
    return EndDocPortT(recordOf(port));
}

BOOL closePort(HANDLE port)
{
    return ClosePortT(recordOf(port));
}

BOOL addPort(LPSTR name, HWND window, LPSTR monitorName)
{
    return AddPortT(name, window, monitorName);
}

BOOL configurePort(LPSTR name, HWND window, LPSTR portName)
{
    return ConfigurePortT(name, window, portName);
}

BOOL deletePort(LPSTR name, HWND window, LPSTR portName)
{
    return DeletePortT(name, window, portName);
}

// Both unsupported entries fail with ERROR_NOT_SUPPORTED as the last error, whatever their
// arguments.
BOOL getPrinterDataFromPort(HANDLE, DWORD, LPSTR, LPSTR, DWORD, LPSTR, DWORD, DWORD*)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL setPortTimeOuts(HANDLE, COMMTIMEOUTS*, DWORD)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

} // namespace

// The Windows 95 spooler calls this once to get the monitor's function table instead of binding
// names.
extern "C" XN_EXPORT BOOL InitializeMonitorEx(LPSTR, LPMONITOR monitor)
{
    // A null table pointer fails with ERROR_INVALID_PARAMETER and nothing is written. Otherwise
    // the table is filled by position in MONITOR's field order: enumerate, open, a null third
    // slot, start document, write, read, end document, close, add, configure, delete, then the two
    // unsupported entries.
    if (!monitor) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *monitor = MONITOR{enumPorts,    openPort,     nullptr,     LocalmonStartDocPort,
                       writePort,    readPort,     endDocPort,  closePort,
                       addPort,      configurePort, deletePort, getPrinterDataFromPort,
                       setPortTimeOuts};
    return TRUE;
}

#endif
