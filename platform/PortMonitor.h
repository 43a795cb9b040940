// The records and the monitor table through which the Windows print spooler talks to a port
// monitor library, in the 16-bit (W) and the 8-bit (A) form. A Windows NT monitor exports its
// port functions by name; a Windows 95 monitor exports InitializeMonitorEx, which fills the
// 13-entry table below with 8-bit functions. The spooler program (xnspool) uses either way.
#pragma once

#include "WinTypes.h"

#define PORT_TYPE_WRITE 0x0001u

template <class C> struct PortInfo1 {
    C* pName;
};
template <class C> struct PortInfo2 {
    C* pPortName;
    C* pMonitorName;
    C* pDescription;
    DWORD fPortType;
    DWORD Reserved;
};
template <class C> struct DocInfo1 {
    C* pDocName;
    C* pOutputFile;
    C* pDatatype;
};
using PORT_INFO_1W = PortInfo1<WCHAR>;
using PORT_INFO_1A = PortInfo1<char>;
using PORT_INFO_2W = PortInfo2<WCHAR>;
using PORT_INFO_2A = PortInfo2<char>;
using DOC_INFO_1W = DocInfo1<WCHAR>;
using DOC_INFO_1A = DocInfo1<char>;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// The Windows 95 monitor table, in the spooler's order.
struct MONITOR {
    BOOL (*pfnEnumPorts)(LPSTR name, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                         DWORD* returned);
    BOOL (*pfnOpenPort)(LPSTR name, HANDLE* port);
    BOOL (*pfnOpenPortEx)(LPSTR portName, LPSTR printerName, HANDLE* port, MONITOR* monitor);
    BOOL (*pfnStartDocPort)(HANDLE port, LPSTR printerName, DWORD jobId, DWORD level,
                            BYTE* docInfo);
    BOOL (*pfnWritePort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* written);
    BOOL (*pfnReadPort)(HANDLE port, BYTE* buffer, DWORD size, DWORD* read);
    BOOL (*pfnEndDocPort)(HANDLE port);
    BOOL (*pfnClosePort)(HANDLE port);
    BOOL (*pfnAddPort)(LPSTR name, HWND window, LPSTR monitorName);
    BOOL (*pfnConfigurePort)(LPSTR name, HWND window, LPSTR portName);
    BOOL (*pfnDeletePort)(LPSTR name, HWND window, LPSTR portName);
    BOOL (*pfnGetPrinterDataFromPort)(HANDLE port, DWORD controlId, LPSTR valueName,
                                      LPSTR inBuffer, DWORD inSize, LPSTR outBuffer,
                                      DWORD outSize, DWORD* returned);
    BOOL (*pfnSetPortTimeOuts)(HANDLE port, COMMTIMEOUTS* timeouts, DWORD reserved);
};
using LPMONITOR = MONITOR*;

// The exports' C types, for a spooler that binds them by name.
extern "C" {
typedef BOOL (*InitializeMonitorFn)(LPWSTR registryRoot);
typedef BOOL (*InitializeMonitorExFn)(LPSTR registryRoot, LPMONITOR monitor);
typedef BOOL (*EnumPortsWFn)(LPWSTR name, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                             DWORD* returned);
typedef BOOL (*OpenPortWFn)(LPWSTR name, HANDLE* port);
typedef BOOL (*StartDocPortWFn)(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level,
                                BYTE* docInfo);
typedef BOOL (*WritePortFn)(HANDLE port, BYTE* buffer, DWORD size, DWORD* written);
typedef BOOL (*ReadPortFn)(HANDLE port, BYTE* buffer, DWORD size, DWORD* read);
typedef BOOL (*EndDocPortFn)(HANDLE port);
typedef BOOL (*ClosePortFn)(HANDLE port);
typedef BOOL (*AddPortWFn)(LPWSTR name, HWND window, LPWSTR monitorName);
typedef BOOL (*ConfigurePortWFn)(LPWSTR name, HWND window, LPWSTR portName);
typedef BOOL (*DeletePortWFn)(LPWSTR name, HWND window, LPWSTR portName);
}

// Marks what a monitor library exports for the spooler.
#define XN_EXPORT __attribute__((visibility("default")))
