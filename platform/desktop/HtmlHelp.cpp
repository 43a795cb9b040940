/*
 * Passes help requests on to the desktop: both HtmlHelp overloads and WinHelp go through record(),
 * which keeps the newest request for UiLastHelpRequest under helpLock, logs it, and then may open
 * the help file with xdg-open. HtmlHelp always returns nullptr and WinHelp always returns TRUE.
 */
#include "HtmlHelp.h"

#include "DeskResources.h"
#include "UiScript.h"
#include "UiThread.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <mutex>

namespace
{

std::mutex helpLock;
UiHelpRequest lastRequest;

// Only the stored copy needs the lock. Nothing is opened offscreen, for HELP_QUIT, or for an empty
// file name.
void record(const char* kind, const char* file, UINT command, DWORD_PTR data)
{
    UiHelpRequest r{kind, file ? file : "", command, data};
    {
        std::lock_guard<std::mutex> hold(helpLock);
        lastRequest = r;
    }
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%u %llu", command,
                  static_cast<unsigned long long>(data));
    UiLog(std::string("help ") + kind + " " + numbers + " " + UiQuote(r.file));
    if (UiIsOffscreen() || command == HELP_QUIT || r.file.empty())
        return;
    // The help file is the part before "::" of an HTML Help topic.
    std::string path = r.file.substr(0, r.file.find("::"));
    // For example, "docs\guide.chm::/intro.htm" becomes the path "docs/guide.chm".
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    // Without xdg-open on the PATH, the request is still recorded and logged but nothing opens.
    QString viewer = QStandardPaths::findExecutable("xdg-open");
    if (!viewer.isEmpty())
        QProcess::startDetached(viewer, {QString::fromUtf8(path.c_str())});
}

} // namespace

HWND HtmlHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    record("html", file, command, data);
    return nullptr;
}

HWND HtmlHelp(HWND caller, const WCHAR* file, UINT command, DWORD_PTR data)
{
    return HtmlHelp(caller, UiUtf8(file).c_str(), command, data);
}

BOOL WinHelp(HWND, const char* file, UINT command, DWORD_PTR data)
{
    record("winhelp", file, command, data);
    return TRUE;
}

UiHelpRequest UiLastHelpRequest()
{
    std::lock_guard<std::mutex> hold(helpLock);
    return lastRequest;
}
