// The port entry points in the build's characters, behind the Windows NT exports and the
// Windows 95 monitor table alike.
#pragma once

#include "MonitorText.h"
#include "PortMonitor.h"

#include <string>

BOOL EnumPortsT(const TCHAR* serverName, DWORD level, BYTE* ports, DWORD size, DWORD* needed,
                DWORD* returned);
BOOL OpenPortT(const TCHAR* portName, HANDLE* port);
BOOL AddPortT(const TCHAR* serverName, HWND owner, const TCHAR* monitorName);
BOOL DeletePortT(const TCHAR* serverName, HWND owner, const TCHAR* portName);
BOOL ConfigurePortT(const TCHAR* serverName, HWND owner, const TCHAR* portName);

// Why a name typed into the port-name dialog cannot become a new port: 301 (empty, or holding
// a "\", which would make it a path of keys), 302 (a port of that name exists, in any letter
// case); 0 when it can.
int checkNewPortName(const std::string& name);
