// The resource module that dialogs take their templates and strings from. It is process-wide;
// until one is set, the layer loads "xnresrc.dll" on first need.
#pragma once

#include "DialogTemplate.h"
#include "WinTypes.h"

#include <string>

void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetResourceHandle();

// String id of the current resource module as UTF-8; empty when there is none.
std::string AfxLoadString(UINT id);

// Template id of module (the current one when null); false with a reason when it is missing
// or malformed.
bool LoadDialogTemplate(HINSTANCE module, UINT id, DialogTemplate& out, std::string& error);

// The application's name, the caption of AfxMessageBox: what CWinApp was given, else the
// program's name.
class CWinApp
{
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp() = default;
};
std::string AfxGetAppName();

// UTF-8 <-> UTF-16 for code built with either character.
std::string UiUtf8(const WCHAR* text);
std::u16string UiUtf16(const char* text);
