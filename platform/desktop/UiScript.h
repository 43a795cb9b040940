// Answering windows without a person, and the log of what was shown.
//
// Keys: "dialog <template id>", "sheet <template id of its first page>", "msgbox <message id>"
// (0 for a box without one), "msgbox *" (any box), "file" (the open-file dialog), "frame <id>"
// (a main window, CFrameWnd.h), "menu" (a pop-up menu, CMenu.h). Each key
// holds a queue of answers; a window that appears takes the first answer of its key (then of
// "msgbox *"), and the answer's steps act on it in order through the paths a user's actions
// take. Steps:
//   set <id> "text"     types the text into an edit (replacing it; the limit binds), EN_CHANGE
//   check <id> [0|1]    clicks the check box when it is not already so, BN_CLICKED
//   choose <id> <n>     picks item n of a combo box as a user, CBN_SELCHANGE
//   click <id>          clicks a button (of a sheet: its own buttons, then the active page)
//   focus <id>          moves the focus to the control (the old one gets its KILLFOCUS)
//   page <n>            clicks tab n of a sheet (the leave check may refuse)
//   select <id> <n>     selects item n of a list view as a user, LVN_ITEMCHANGED and NM_CLICK
//   label <id> <n> "t"  ends a user's label edit of item n with text t, LVN_ENDLABELEDIT
//   column <id> <n>     clicks the header of column n of a list view, LVN_COLUMNCLICK
//   key <id> <vk>       presses key vk (a virtual-key code: 112 is F1) in the control
//   answer <id>         answers a message box with button id (IDOK 1, IDCANCEL 2, IDYES 6 ...)
//   path "file"         chooses a file in the open-file dialog (refused when it fails its checks)
//   cancel              cancels a file dialog; closes a dialog or sheet by its close box
//                       (Escape), as a person does
//   state               writes every control's state to the log
// In process, UiAnswer::call adds a step that runs test code on the window.
//
// A script file (env "XN_UI_SCRIPT", read when the first window appears) has one answer a line:
//   sheet 2000: page 1; set 2014 "0"; click 1
//   msgbox 2052: answer 1
// "#" starts a comment line.
//
// A window that no answer is left for, when a script or test is answering or no person can see
// it (offscreen), is logged as unanswered, ended and recorded (UiUnanswered): it never waits.
// It ends as a window nobody saw, never as a person's Cancel or No: DoModal answers -1, a
// message box 0 (and writes its caption and text to standard error), a file dialog -1, a
// pop-up menu 0; a frame closes. A dialog still up when its steps are done is treated the
// same. Only an answer's steps (a script's, standing in for a person) cancel a window.
//
// Log (env "XN_UI_LOG", appended a line each, and kept in memory for UiLogLines):
//   dialog 2000 shown "caption"        sheet 2000 shown "Job Settings"
//   state 2000 2017 edit enabled "text"     (check: on/off; combo: #index "item")
//   step 2000 set 2017 "text"          dialog 2000 ended 1
//   msgbox 2052 0x10 "caption" "text" answer 1
//   help html 0 "file::/topic"         unanswered dialog 2000
#pragma once

#include <functional>
#include <string>
#include <vector>

class CWnd;

struct UiStep {
    std::string verb;
    int id = 0;
    int value = 0;
    std::string text;
    std::function<void(CWnd&)> call;
};

class UiAnswer
{
public:
    UiAnswer& set(int id, std::string text) { return add({"set", id, 0, std::move(text), {}}); }
    UiAnswer& check(int id, bool on = true) { return add({"check", id, on ? 1 : 0, "", {}}); }
    UiAnswer& choose(int id, int index) { return add({"choose", id, index, "", {}}); }
    UiAnswer& click(int id) { return add({"click", id, 0, "", {}}); }
    UiAnswer& focus(int id) { return add({"focus", id, 0, "", {}}); }
    UiAnswer& page(int index) { return add({"page", 0, index, "", {}}); }
    UiAnswer& select(int id, int index) { return add({"select", id, index, "", {}}); }
    UiAnswer& label(int id, int index, std::string text)
    {
        return add({"label", id, index, std::move(text), {}});
    }
    UiAnswer& column(int id, int index) { return add({"column", id, index, "", {}}); }
    UiAnswer& key(int id, int virtualKey) { return add({"key", id, virtualKey, "", {}}); }
    UiAnswer& answer(int buttonId) { return add({"answer", buttonId, 0, "", {}}); }
    UiAnswer& path(std::string file) { return add({"path", 0, 0, std::move(file), {}}); }
    UiAnswer& cancel() { return add({"cancel", 0, 0, "", {}}); }
    UiAnswer& state() { return add({"state", 0, 0, "", {}}); }
    // Runs fn on the window (a CDialog, CPropertySheet, or the CWnd of a box) at this point.
    UiAnswer& call(std::function<void(CWnd&)> fn) { return add({"call", 0, 0, "", std::move(fn)}); }

    std::vector<UiStep> steps;

private:
    UiAnswer& add(UiStep step)
    {
        steps.push_back(std::move(step));
        return *this;
    }
};

// Queues an answer for the next window of key.
void UiScriptAdd(const std::string& key, UiAnswer answer);
// Queues the answers of script text (the file format above); false with the line at fault.
bool UiScriptLoad(const std::string& text, std::string& error);
// Forgets queued answers, the unanswered record and the in-memory log.
void UiScriptReset();
// Answers left over, as their keys.
std::vector<std::string> UiScriptLeft();
// Keys of the windows that nothing answered since the last reset.
std::vector<std::string> UiUnanswered();

void UiLog(const std::string& line);
std::vector<std::string> UiLogLines();
// A text quoted for the log: "..." with \\, \" and \n escaped.
std::string UiQuote(const std::string& text);

// For the layer's windows: takes the answer for key; false when there is none.
bool UiTakeAnswer(const std::string& key, UiAnswer& out);
// True when a window nobody answers must be cancelled rather than wait.
bool UiUnattended();
void UiRecordUnanswered(const std::string& key);

// The text of a message box that an answer's steps answered; a dialog those steps then left up
// is recorded with it, so that a program can say why the dialog could not end.
void UiRecordAnsweredBox(const std::string& text);
// Marks where a dialog's answer begins (the boxes answered before it are not its), and records
// a dialog that its answer's steps left up.
size_t UiAnsweredBoxCount();
void UiRecordLeftUp(const std::string& key, size_t boxesBefore);
// The last dialog that an answer's steps left up, since the last call: its key, and the text of
// the last box those steps answered (empty when they answered none). False when there is none.
bool UiTakeLeftUp(std::string& key, std::string& boxText);
