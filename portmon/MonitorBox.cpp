#include "MonitorBox.h"

#include "MessageBox.h"

void showMonitorBox(HWND owner, unsigned id, const std::string& text, const std::string& caption,
                    MonitorBoxStyle style)
{
    if (style == SubmissionBox)
        UiMessageBox(nullptr, id, text.c_str(), caption.c_str(),
                     MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_TOPMOST);
    else
        UiMessageBox(owner, id, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}
