// The monitor's two ways of showing a message, both with texts of the resource library:
// port-dialog style (caption string 100, stop icon, owned by the dialog's window) and
// submission style (caption "Lumaset Vuzedi", system-modal, topmost, no owner).
#pragma once

#include "PortMonitor.h"

#include <string>
#include <vector>

// The text of a message format with its inserts: "%s", "%hs", "%ls" and "%d" each take the
// next insert (an empty text when there are no more), "%%" is one "%".
std::string formatMessage(const std::string& format, const std::vector<std::string>& inserts);

// The text of string id of the resource library; false when it has none.
bool loadText(unsigned id, std::string& text);

// Nothing is shown when the text or the caption cannot be loaded.
void DisplayMessage(HWND owner, unsigned id, const std::vector<std::string>& inserts = {});

// The loaded text holds at most 512 bytes, each of the at most two inserts too (cut at a
// character boundary); the formatted text is shown whole.
// A cause, when given, follows the formatted text after a blank.
void DisplaySubmissionMessage(unsigned id, const char* insert1 = nullptr,
                              const char* insert2 = nullptr, const std::string& cause = {});

// A message box of the submission style with a text of its own ("Printer not found").
void DisplaySubmissionText(const std::string& text);

// What the submission told the user on this thread since the last startSubmissionReport:
// the text of its last submission-style message (or a reason noted without a box), and
// whether a person saw that message (a box that nobody could see answers 0); and what the
// server or daemon answered when it took the job.
struct SubmissionReport {
    std::string text;
    bool shown = false;
    std::string answer;
};
void startSubmissionReport();
const SubmissionReport& submissionReport();
// Notes why a job did not go, when no message box says it (a dialog that could not be shown).
void noteSubmissionReason(const std::string& text);
// Notes, on one line, what the server or daemon answered when it took the job.
void noteSubmissionAnswer(const std::string& text);
