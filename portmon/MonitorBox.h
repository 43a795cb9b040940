// The message box under the monitor's two message styles.
#pragma once

#include "PortMonitor.h"

#include <string>

enum MonitorBoxStyle {
    PortDialogBox, // stop icon, owned by the given window
    SubmissionBox  // stop icon, system-modal, topmost, no owner
};

// id is the message's number (0 for a text of the monitor's own); scripts answer the box by it.
// The box's answer: IDOK, or 0 when no person could see it (its text went to standard error).
int showMonitorBox(HWND owner, unsigned id, const std::string& text, const std::string& caption,
                    MonitorBoxStyle style);
