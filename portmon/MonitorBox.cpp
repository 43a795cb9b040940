#include "MonitorBox.h"

#include <cstdio>

void showMonitorBox(HWND, const std::string& text, const std::string& caption, MonitorBoxStyle)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
