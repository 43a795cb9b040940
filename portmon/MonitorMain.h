// The monitor library's process-wide state: the resource library it loads when it is attached
// (every dialog, string and icon of the monitor comes from it) and its own module.
#pragma once

#include "WinTypes.h"

// Null until the attach and after the detach.
extern HMODULE resourceModule;
extern HMODULE monitorModule;

// The monitor's name, as the spooler and its registry know it.
extern const char* const MONITOR_NAME;
