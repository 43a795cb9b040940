#include "PortDialogs.h"

#include <cstdio>

// Until the desktop layer is part of the build the dialogs cannot be shown: each acts as if
// cancelled.
bool askPortName(HWND, std::string&)
{
    std::fprintf(stderr, "The port-name dialog cannot be shown.\n");
    return false;
}

void configurePort(HWND, const std::string&)
{
    std::fprintf(stderr, "The port configuration dialog cannot be shown.\n");
}
