#include "CNotifyApp.h"

#include "CNotifyDlg.h"
#include "Library.h"
#include "WinSock.h"
#include "WindowTitles.h"
#include "WindowsDirectory.h"

#include <cstdio>

namespace
{

// Another receiver's window: the Lumaset one by its title, or the older RQM receiver's.
constexpr const char* RqmTitle = "RQM Message";

// Shows string id (read before the library was released) and ends the start-up.
BOOL refuse(UINT id, const std::string& text, const std::string& caption)
{
    UiMessageBox(nullptr, id, text.c_str(), caption.c_str(), MB_OK);
    return FALSE;
}

} // namespace

CNotifyApp::CNotifyApp() : CWinApp("LUNOTIF") {}

BOOL CNotifyApp::InitInstance()
{
    HMODULE resources = LoadLibrary("xnresrc.dll");
    char title[256] = "";
    auto text = [&](UINT id) {
        char buf[1024] = "";
        if (resources)
            LoadString(resources, id, buf, sizeof buf);
        return std::string(buf);
    };
    if (resources)
        LoadString(resources, 220, title, sizeof title);

    // Windows of this layer register their titles, so other receivers can find this one.
    UiRun([] { TrackTopLevelWindows(); });
    UINT refusal = 0;
    WSADATA data;
    if (*title && FindTopLevelWindow(title))
        refusal = 219;
    else if (FindTopLevelWindow(RqmTitle))
        refusal = 221;
    else if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        refusal = 222;
    if (refusal) {
        std::string message = text(refusal);
        if (resources)
            FreeLibrary(resources);
        return refuse(refusal, message, title);
    }
    if (resources)
        FreeLibrary(resources);

    char system[MAX_PATH] = "";
    UINT length = GetSystemDirectoryA(system, sizeof system);
    m_helpPath = std::string(length < sizeof system ? system : "") + "/helpto~1.hlp";

    HMODULE own = LoadLibrary("lunotifres.dll");
    if (own)
        AfxSetResourceHandle(own);
    {
        CNotifyDlg dlg(m_helpPath);
        if (dlg.DoModal() == -1) {
            std::fprintf(stderr, "lunotif: the receiver's window cannot be shown: nobody can see "
                                 "it (no display, and no script answer)\n");
            m_exitCode = 1;
        }
    }
    WSACleanup();
    return FALSE;
}
