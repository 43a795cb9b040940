/*
 * Keeps the process-wide resource module and application name, each behind its own mutex.
 * AfxGetResourceHandle loads the default module when none is set; AfxLoadString and
 * LoadDialogTemplate read their data through it, the latter passing the text to
 * parseDialogTemplate.
 */
#include "DeskResources.h"

#include "Library.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace
{

std::mutex resourceLock;
HINSTANCE resourceModule = nullptr;
std::mutex nameLock;
std::string appName;

} // namespace

void AfxSetResourceHandle(HINSTANCE module)
{
    std::lock_guard<std::mutex> hold(resourceLock);
    resourceModule = module;
}

HINSTANCE AfxGetResourceHandle()
{
    std::lock_guard<std::mutex> hold(resourceLock);
    // A failed load leaves the handle null, so the next call tries again.
    if (!resourceModule)
        resourceModule = LoadLibrary("xnresrc.dll");
    return resourceModule;
}

std::string AfxLoadString(UINT id)
{
    HINSTANCE module = AfxGetResourceHandle();
    DWORD size = 0;
    const char* text =
        module ? static_cast<const char*>(GetResourceData(module, RT_STRING, id, &size)) : nullptr;
    // The data is taken as size bytes, not as a terminated string; no module or no string gives
    // empty.
    return text ? std::string(text, size) : std::string();
}

bool LoadDialogTemplate(HINSTANCE module, UINT id, DialogTemplate& out, std::string& error)
{
    if (!module)
        module = AfxGetResourceHandle();
    if (!module) {
        error = "no resource module";
        return false;
    }
    DWORD size = 0;
    const char* text = static_cast<const char*>(GetResourceData(module, RT_DIALOG, id, &size));
    if (!text) {
        error = "no template " + std::to_string(id);
        return false;
    }
    out.id = id;
    // out.id is set first because the parser carries it into its result.
    if (!parseDialogTemplate(std::string_view(text, size), out, error)) {
        error = "template " + std::to_string(id) + ": " + error;
        return false;
    }
    return true;
}

CWinApp::CWinApp(const char* name)
{
    std::lock_guard<std::mutex> hold(nameLock);
    // Only the first non-null name counts; later CWinApp objects do not replace it.
    if (name && appName.empty())
        appName = name;
}

std::string AfxGetAppName()
{
    std::lock_guard<std::mutex> hold(nameLock);
    return appName.empty() ? std::string(program_invocation_short_name) : appName;
}

std::string UiUtf8(const WCHAR* text)
{
    return text ? QString::fromUtf16(text).toUtf8().toStdString() : std::string();
}

std::u16string UiUtf16(const char* text)
{
    return text ? QString::fromUtf8(text).toStdU16String() : std::u16string();
}
