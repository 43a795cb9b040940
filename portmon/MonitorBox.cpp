/*
 * Maps the two monitor message styles to UiMessageBox flags; a submission box drops the owner and
 * is system-modal and topmost.
 */
#include "MonitorBox.h"

#include "MessageBox.h"

int showMonitorBox(HWND owner, unsigned id, const std::string& text, const std::string& caption,
                   MonitorBoxStyle style)
{
    if (style == SubmissionBox)
        return UiMessageBox(nullptr, id, text.c_str(), caption.c_str(),
                            MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL | MB_TOPMOST);
    return UiMessageBox(owner, id, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}
