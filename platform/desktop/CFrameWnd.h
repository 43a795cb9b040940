// The main window of a single-document program: title, menu bar, a toolbar whose buttons show
// tool tips and put their prompt in the status bar (fly-by help), a status bar with a message
// pane and indicator panes, and a view filling the client area. A command (menu item, toolbar
// button, accelerator) arrives at OnCommand(id); its prompt and tip come from string resource
// id ("prompt\ntip").
//
// Run shows the window and runs the program's event loop until the window closes. Scripts
// answer the frame under the key "frame <resource id>": "click <id>" sends a command as a user
// would, "state" logs the title, menu check marks and the view's rows; the window closes after
// the steps (an unanswered frame is recorded as unanswered, as every window is). The log
// records "frame <id> shown", "frame <id> command <id>", "frame <id> closed".
#pragma once

#include "CWnd.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CListView;
class QMainWindow;

#define ID_SEPARATOR 0u
#define ID_APP_EXIT 57665u
#define ID_APP_ABOUT 57664u
#define ID_VIEW_TOOLBAR 59392u
#define ID_VIEW_STATUS_BAR 59393u
#define ID_INDICATOR_CAPS 59137u
#define ID_INDICATOR_NUM 59138u
#define ID_INDICATOR_SCRL 59139u

// A menu of the menu bar: items with their command ids (ID_SEPARATOR for a separator).
struct FrameMenu {
    std::string title;
    std::vector<std::pair<UINT, std::string>> items;
};

class CFrameWnd : public CWnd
{
public:
    explicit CFrameWnd(UINT resourceId);
    ~CFrameWnd() override;

    // Builds the window with menus, toolbar buttons (ID_SEPARATOR between groups), status
    // panes (ID_SEPARATOR for the message pane) and view. FALSE when it could not be built.
    BOOL Create(const std::string& title, const std::vector<FrameMenu>& menus,
                const std::vector<UINT>& toolbar, const std::vector<UINT>& indicators,
                CListView& view);
    // A command of the menu, toolbar or a script; TRUE when handled. The base handles
    // ID_APP_EXIT, ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR.
    virtual BOOL OnCommand(UINT id);
    // Sends a command as a user's choice would.
    void SendCommand(UINT id);

    void SetWindowTitle(const std::string& title);
    std::string GetWindowTitle() const;
    void CheckMenuItem(UINT id, bool checked);
    bool IsMenuItemChecked(UINT id) const;
    // Texts of the toolbar's buttons' tips and of the status panes.
    std::string ToolTipOf(UINT id) const;
    std::string PromptOf(UINT id) const;
    void SetMessageText(const std::string& text);
    int StatusPaneCount() const;
    std::vector<UINT> ToolbarCommands() const;
    bool ToolbarVisible() const;

    void ShowWindow();
    // 0 once the window closed; -1 when it was closed because no person could see it.
    int Run();
    void Close();
    // Takes the window down (the destructor does too). A frame whose view is a member of its
    // own calls it first in its destructor: until then the list asks the view for its texts.
    void DestroyWindow();
    bool IsOpen() const { return m_widget != nullptr; }
    UINT resourceId() const { return m_resourceId; }

    // Written to the log by a script's "state" step (the base writes title and check marks).
    virtual void LogState();

private:
    UINT m_resourceId;
    QMainWindow* m_window = nullptr;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_unseen{false};
};
