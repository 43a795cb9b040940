/*
 * Builds the job list's main window around the view and routes the frame's commands through it.
 * Create lays out the menus, toolbar and status bar, sets the first check marks and hands the
 * show-all mark to the settings code. Until the destructor clears that handler, a toggle anywhere
 * updates this frame's menu. OnDocumentOpened must follow the document's opening: it fills the
 * view's rows and sets the title. Commands go to the view first, so the frame and its base see
 * only those the view declines.
 */
#include "CMainFrame.h"

#include "CLujobsDoc.h"
#include "DeskResources.h"
#include "HtmlHelp.h"
#include "JobListSettings.h"
#include "UiScript.h"
#include "UiThread.h"

CMainFrame::CMainFrame(CLujobsDoc& document)
    : CFrameWnd(128), m_document(document), m_view(document)
{
    // The lambda captures the frame, so the view's title reports are valid only while this frame
    // exists.
    m_view.m_titleChanged = [this](const std::string& title) { SetWindowTitle(title); };
}

CMainFrame::~CMainFrame()
{
    DestroyWindow();
    // The handler captures this frame; clearing it after the window is gone keeps a later toggle
    // from reaching a destroyed frame.
    SetShowAllUsersCheckHandler(nullptr);
}

BOOL CMainFrame::Create()
{
    const std::vector<FrameMenu> menus = {
        {"&Job",
         {{ID_JOB_CANCEL, "&Cancel"},
          {ID_JOB_HOLD, "&Hold"},
          {ID_JOB_RELEASE, "&Release"},
          {ID_JOB_PROPERTIES, "&Properties..."},
          {ID_SEPARATOR, ""},
          {ID_APP_EXIT, "E&xit"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          {ID_SHOW_ALL_USERS, "S&how all users jobs"},
          {ID_VIEW_REFRESH, "&Refresh Jobs"}}},
        {"&Help",
         {{ID_HELP_INDEX, "&Help Contents"},
          {ID_HELP_USING, "&Search for Help on..."},
          {ID_SEPARATOR, ""},
          {ID_APP_ABOUT, "&About"}}},
    };
    const std::vector<UINT> toolbar = {ID_JOB_CANCEL,     ID_JOB_HOLD,  ID_JOB_RELEASE,
                                       ID_SEPARATOR,      ID_JOB_PROPERTIES, ID_SEPARATOR,
                                       ID_VIEW_REFRESH,   ID_SEPARATOR, ID_HELP_USING};
    const std::vector<UINT> indicators = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                          ID_INDICATOR_SCRL};
    // The same string number serves as the caption here and as the title fall-back in
    // OnDocumentOpened.
    if (!CFrameWnd::Create(AfxLoadString(57344), menus, toolbar, indicators, m_view))
        return FALSE;
    CheckMenuItem(ID_VIEW_TOOLBAR, true);
    CheckMenuItem(ID_VIEW_STATUS_BAR, true);
    // The show-all mark starts cleared and changes only through the handler registered below.
    CheckMenuItem(ID_SHOW_ALL_USERS, false);
    SetShowAllUsersCheckHandler([this](bool on) { CheckShowAllUsers(on); });
    return TRUE;
}

void CMainFrame::OnDocumentOpened()
{
    m_view.OnInitialUpdate();
    const std::string title = m_document.GetTitle();
    // An empty document title falls back to the frame's caption string.
    SetWindowTitle(title.empty() ? AfxLoadString(57344) : title);
}

BOOL CMainFrame::OnCommand(UINT id)
{
    // The view's commands (job, refresh, show-all, printer, settings, help) win over the frame's
    // own.
    if (m_view.OnCmdMsg(id))
        return TRUE;
    if (id == ID_APP_ABOUT) {
        HtmlHelp(GetSafeHwnd(), (InstallDirectory() + "luselhlp.chm::/welcome.htm").c_str(),
                 HH_DISPLAY_TOPIC, 0);
        return TRUE;
    }
    return CFrameWnd::OnCommand(id);
}

void CMainFrame::CheckShowAllUsers(bool on)
{
    CheckMenuItem(ID_SHOW_ALL_USERS, on);
}

void CMainFrame::LogState()
{
    CFrameWnd::LogState();
    CListCtrl& list = m_view.GetListCtrl();
    // The row count and every cell are read through UiCall; each row is logged with all six
    // columns quoted.
    const int rows = UiCall([&] { return list.GetItemCount(); });
    for (int row = 0; row < rows; ++row) {
        std::string line = "state row " + std::to_string(row);
        for (int column = 0; column < 6; ++column)
            line += " " + UiQuote(UiCall([&] { return list.GetItemTextUtf8(row, column); }));
        UiLog(line);
    }
}
