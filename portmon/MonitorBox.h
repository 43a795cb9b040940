// The message box under the monitor's two message styles.
#pragma once

#include "PortMonitor.h"

#include <string>

enum MonitorBoxStyle {
    PortDialogBox, // stop icon, owned by the given window
    SubmissionBox  // stop icon, system-modal, topmost, no owner
};

void showMonitorBox(HWND owner, const std::string& text, const std::string& caption,
                    MonitorBoxStyle style);
