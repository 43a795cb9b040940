// The desktop layer: the windows of the system's programs over Qt 6 Widgets, in the shapes of
// the Windows desktop class library. Link the target "xndesktop" and include this header.
//
// HOW TO USE THE LAYER
//
// 1. Templates. A dialog's controls come from a numbered template of the resource module
//    (DialogTemplate.h gives the text format). Add it to standins/xnresrc as a row of its
//    dialog table; set the module once with AfxSetResourceHandle (else "xnresrc.dll" is used).
//
// 2. A dialog: derive from CDialog with the template id; override the hooks you need:
//
//      class CPortDlg : public CDialog {
//      public:
//          CPortDlg() : CDialog(101) {}
//          std::string m_host;
//          void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1001, m_host); }
//          BOOL OnInitDialog() override { CDialog::OnInitDialog(); ...; return TRUE; }
//          BOOL OnCommand(UINT id, UINT code) override {
//              if (id == 1005 && code == BN_CLICKED) { ...; return TRUE; }
//              return CDialog::OnCommand(id, code); // IDOK -> OnOK, IDCANCEL -> OnCancel
//          }
//      };
//      CPortDlg dlg; if (dlg.DoModal() == IDOK) ... // from any thread
//
//    Controls by id: GetDlgItem(id) (cast to CEdit, CButton, CComboBox, CListCtrl by kind),
//    SetDlgItemText, CheckDlgButton, GotoDlgCtrl; EndDialog(id) ends the run. An edit sends
//    EN_CHANGE also when code sets its text; a combo box sends CBN_SELCHANGE only on a user's
//    choice. List views notify OnNotify(id, code, NMLISTVIEW*) (CListCtrl.h).
//
// 3. Property sheets: CPropertySheet with CPropertyPage pages (CPropertySheet.h): AddPage in
//    order, m_psh.dwFlags (PSH_NOAPPLYNOW, PSH_HASHELP), OnKillActive returning FALSE keeps
//    the user on the page, GetDlgItem(IDOK/IDCANCEL/IDHELP) for the sheet's buttons, OnHelp.
//
// 4. Message boxes (MessageBox.h): MessageBox / AfxMessageBox with MB_ styles and ID answers;
//    UiMessageBox(owner, messageId, text, caption, type) names the box by your message id so
//    scripts can answer it as "msgbox <id>". MB_SYSTEMMODAL / MB_TOPMOST boxes have no owner.
//
// 5. Also: CFileDialog (open-file dialog), CWaitCursor, HtmlHelp / WinHelp (recorded, see
//    UiLastHelpRequest), UiRun / UiCall to run your own Qt code on the UI thread. F1 in a
//    dialog or sheet does what its Help button (id IDHELP or ID_HELP) does; message-filter hooks,
//    registered and posted messages (WindowMessages.h) stand in for the Windows ones.
//
// 5a. Single-document programs: CFrameWnd (menu, toolbar with tips, status panes) around a
//    CListView (a report list notifying the view's OnNotify, also NM_RCLICK and LVN_BEGINDRAG),
//    CMenu pop-ups (scripted as "menu"), COleDataSource drag sources with registered clipboard
//    formats, and CModelessDialog for windows that stay up while the program works.
//
// 6. Threads: a host without a QApplication needs nothing: the layer starts one on a thread of
//    its own on first use; DoModal and the boxes may be called from any thread and run there
//    while the caller waits (two callers one after the other). Hooks run on the UI thread.
//
// 7. Tests (UiScript.h): run with QT_QPA_PLATFORM=offscreen; queue answers in process with
//    UiScriptAdd("dialog 101", UiAnswer().set(1001, "host").click(IDOK)) or for child processes
//    write them to the file named by XN_UI_SCRIPT ("dialog 101: set 1001 \"host\"; click 1").
//    Read what was shown from UiLogLines() or the file named by XN_UI_LOG. A window nothing
//    answers is logged, ended as unseen and listed by UiUnanswered(): check that it is empty.
//
// 8. Nobody there: without a display (or offscreen) and without a script answer a window is
//    seen by no one. DoModal then returns -1 and a message box 0 (its caption and text go to
//    standard error as one line). Neither is a person's Cancel or No: keep what the user has
//    not seen go (a spool file, a job), and say why the work did not happen.
//    UiGrabWindow saves a screenshot of a window (e.g. from an answer's call step).
#pragma once

#include "CDialog.h"
#include "CFileDialog.h"
#include "CFrameWnd.h"
#include "CListCtrl.h"
#include "CListView.h"
#include "CMenu.h"
#include "CModelessDialog.h"
#include "COleDataSource.h"
#include "CPropertySheet.h"
#include "CWaitCursor.h"
#include "CWnd.h"
#include "DeskResources.h"
#include "DeskTypes.h"
#include "HtmlHelp.h"
#include "MessageBox.h"
#include "UiScript.h"
#include "UiThread.h"
#include "WindowMessages.h"

#include <string>

// Saves a PNG of wnd's top-level window (as a person would see it) to path; false on failure.
bool UiGrabWindow(CWnd& wnd, const std::string& path);
