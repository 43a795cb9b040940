// The port-name dialog (template 101) and the configuration dialog (template 102).
#pragma once

#include "PortMonitor.h"

#include <string>

// Shows dialog 101 until the user gives a name that checkNewPortName accepts (OK) or cancels:
// true with the name; false with the last error ERROR_CANCELLED on Cancel, or
// ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION when the dialog could not be shown to anyone.
bool askPortName(HWND owner, std::string& name);

// Shows dialog 102 for the port; OK writes the port's values. False, with the last error
// ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION, when the dialog could not be shown to anyone.
bool configurePort(HWND owner, const std::string& portName);
