// Help requests: HTML Help ("file.chm::/topic.htm") and WinHelp (file, command, context).
// Every request is recorded and logged; it is opened with the desktop's viewer (xdg-open on
// the help file) when there is a display and one is installed. Nothing is opened offscreen.
#pragma once

#include "DeskTypes.h"

#include <string>

HWND HtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data);
HWND HtmlHelp(HWND caller, const WCHAR* file, UINT command, DWORD_PTR data);
BOOL WinHelp(HWND caller, const char* file, UINT command, DWORD_PTR data);

struct UiHelpRequest {
    std::string kind; // "html" or "winhelp"; empty before the first request
    std::string file;
    UINT command = 0;
    DWORD_PTR data = 0;
};
UiHelpRequest UiLastHelpRequest();
