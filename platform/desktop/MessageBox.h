// Message boxes with the Windows styles: buttons (MB_OK ... MB_RETRYCANCEL), icon
// (MB_ICONSTOP ...), default button (MB_DEFBUTTON2/3) and modality: owned by a window, or
// system-modal / topmost (MB_SYSTEMMODAL, MB_TOPMOST: above every window, no owner). They
// return the answer IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES or IDNO. Closing a box
// (Escape) answers IDCANCEL when it has Cancel, otherwise its only or first button.
// A box that no person can see (offscreen or no display, and no script answer for it) answers
// 0, which is no person's answer, and writes its caption and text to standard error as one
// line, so that a user at a console still reads it.
// Callable from any thread; the box runs on the UI thread while the caller waits.
#pragma once

#include "DeskTypes.h"

// A message box whose text is message id of the caller's table: the id names the box in
// scripts and the log ("msgbox 2052"); 0 when it has none.
int UiMessageBox(HWND owner, UINT messageId, const char* text, const char* caption, UINT type);

int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// A host that says itself what the unseen boxes of its work said (a spooler, in the one line
// it gives each job) turns their standard-error line off with false; on by default.
void UiReportUnseenBoxes(bool report);
int MessageBox(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

// Owned by the active window, captioned with AfxGetAppName().
int AfxMessageBox(const char* text, UINT type = MB_OK);
int AfxMessageBox(const WCHAR* text, UINT type = MB_OK);
// The text is string id of the resource module; the box is known by that id.
int AfxMessageBox(UINT id, UINT type = MB_OK);
