/*
 * Builds and drives an application frame window in Qt: a menu bar, a tool bar, status panes and a
 * list view as the central widget. Every Qt access goes through UiRun or UiCall, and most methods
 * do nothing, or return an empty value, before Create or after DestroyWindow. Menu and tool bar
 * entries for one command share a single QAction held in FrameWindow::actions, keyed by command
 * id; a click on it goes through SendCommand to OnCommand. Run blocks until the window's close
 * handler sets m_closed, and meanwhile answers script steps under the key "frame <id>".
 */
#include "CFrameWnd.h"

#include "CListView.h"
#include "DeskInternal.h"
#include "DeskResources.h"
#include "UiThread.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmapCache>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

#include <condition_variable>
#include <map>
#include <mutex>

namespace
{

// Prompt and tip of a command: the string resource "prompt\ntip".
std::pair<std::string, std::string> promptAndTip(UINT id)
{
    // The prompt goes to the status bar and the tip to the tool tip. "Open a file\nOpen" gives
    // {"Open a file", "Open"}; text without '\n' is all prompt, with an empty tip.
    const std::string text = AfxLoadString(id);
    const std::size_t cut = text.find('\n');
    if (cut == std::string::npos)
        return {text, ""};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

// Standard tool bar pictures for the commands a frame usually has.
QIcon iconOf(QWidget* window, int index)
{
    static const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_DialogCancelButton, QStyle::SP_MediaPause, QStyle::SP_MediaPlay,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload, QStyle::SP_DialogHelpButton};
    // Pictures repeat every six buttons, so the seventh tool bar button gets the first picture
    // again.
    return window->style()->standardIcon(pictures[index % 6]);
}

// These are shared by every frame: notify_all wakes every waiting Run, and each one rechecks its
// own m_closed.
std::mutex closeLock;
std::condition_variable closeSignal;

class FrameWindow : public QMainWindow
{
public:
    explicit FrameWindow(std::function<void()> closed) : m_closed(std::move(closed)) {}
    std::map<UINT, QAction*> actions;

protected:
    // After the base handling, the frame is told that it closed; this callback is the only place
    // m_closed is set.
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        m_closed();
    }

private:
    std::function<void()> m_closed;
};

} // namespace

CFrameWnd::CFrameWnd(UINT resourceId) : m_resourceId(resourceId) {}

CFrameWnd::~CFrameWnd()
{
    // Deletes the Qt window through the UI thread, so destroying the frame from any thread leaves
    // no widget behind.
    DestroyWindow();
}

void CFrameWnd::DestroyWindow()
{
    UiRun([this] {
        delete m_window;
        m_window = nullptr;
        m_widget = nullptr;
        // The pictures the frame drew keep the process's pixmap cache and its flush timer on
        // this thread; emptied here, the cache is not stopped from another thread at exit.
        QPixmapCache::clear();
    });
}

BOOL CFrameWnd::Create(const std::string& title, const std::vector<FrameMenu>& menus,
                       const std::vector<UINT>& toolbar, const std::vector<UINT>& indicators,
                       CListView& view)
{
    return UiCall([&]() -> BOOL {
        // A second Create on a live frame fails without changing the existing window.
        if (m_window)
            return FALSE;
        auto* window = new FrameWindow([this] {
            {
                // m_closed is set under closeLock so that a Run waiting on closeSignal cannot
                // check the flag and then miss the notification.
                std::lock_guard<std::mutex> hold(closeLock);
                m_closed = true;
            }
            UiLog("frame " + std::to_string(m_resourceId) + " closed");
            closeSignal.notify_all();
        });
        window->setWindowTitle(toQ(title));
        // Closing only hides the window; the object stays valid for m_window and is deleted by
        // DestroyWindow.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto addAction = [this, window](UINT id, const std::string& text) {
            // A command listed both in a menu and in the tool bar reuses one action, so its check
            // mark and tips agree in both places.
            auto found = window->actions.find(id);
            if (found != window->actions.end())
                return found->second;
            auto* action = new QAction(labelText(toQ(text)), window);
            const auto [prompt, tip] = promptAndTip(id);
            action->setStatusTip(toQ(prompt));
            action->setToolTip(toQ(tip.empty() ? labelText(toQ(text)).toStdString() : tip));
            // A checkable item turns its own mark on a click; the mark is the command's to set
            // (it may refuse the change), so the click's turn is taken back first.
            QObject::connect(action, &QAction::triggered, window, [this, id, action] {
                if (action->isCheckable())
                    action->setChecked(!action->isChecked());
                SendCommand(id);
            });
            window->actions[id] = action;
            return action;
        };
        for (const FrameMenu& menu : menus) {
            QMenu* bar = window->menuBar()->addMenu(labelText(toQ(menu.title)));
            // ID_SEPARATOR items become separators and never get an action.
            for (const auto& [id, text] : menu.items) {
                if (id == ID_SEPARATOR)
                    bar->addSeparator();
                else
                    bar->addAction(addAction(id, text));
            }
        }
        auto* tools = window->addToolBar("Toolbar");
        tools->setObjectName("toolbar");
        int picture = 0;
        for (UINT id : toolbar) {
            if (id == ID_SEPARATOR) {
                tools->addSeparator();
                continue;
            }
            // A tool bar button made here is labelled with its tip. When a menu already created
            // the action, that action keeps its menu text.
            QAction* action = addAction(id, promptAndTip(id).second);
            if (action->icon().isNull())
                action->setIcon(iconOf(window, picture));
            // picture advances for every button, even one whose icon was already set, so each
            // picture follows the button's position.
            ++picture;
            tools->addAction(action);
        }
        QStatusBar* status = window->statusBar();
        for (UINT id : indicators) {
            if (id == ID_SEPARATOR)
                continue;
            auto* pane = new QLabel(window);
            pane->setObjectName(QString::number(id));
            pane->setMinimumWidth(40);
            status->addPermanentWidget(pane);
        }
        // Stores the size of indicators, separators included; StatusPaneCount reports this number.
        window->setProperty("xnStatusPanes", static_cast<int>(indicators.size()));
        QWidget* client = view.createListView(window);
        window->setCentralWidget(client);
        window->resize(1000, 480);
        m_window = window;
        m_widget = window;
        return TRUE;
    });
}

BOOL CFrameWnd::OnCommand(UINT id)
{
    switch (id) {
    case ID_APP_EXIT:
        // Exit only closes the window; Run then returns and the caller decides what to do next.
        Close();
        return TRUE;
    case ID_VIEW_TOOLBAR:
        UiRun([this] {
            if (auto* tools = m_window ? m_window->findChild<QToolBar*>("toolbar") : nullptr) {
                tools->setVisible(!tools->isVisible());
                // The mark follows the tool bar's new visibility, which also makes the item
                // checkable from then on.
                CheckMenuItem(ID_VIEW_TOOLBAR, tools->isVisible());
            }
        });
        return TRUE;
    case ID_VIEW_STATUS_BAR:
        UiRun([this] {
            if (m_window) {
                QStatusBar* status = m_window->statusBar();
                status->setVisible(!status->isVisible());
                CheckMenuItem(ID_VIEW_STATUS_BAR, status->isVisible());
            }
        });
        return TRUE;
    default:
        // FALSE means the command was not handled here.
        return FALSE;
    }
}

void CFrameWnd::SendCommand(UINT id)
{
    UiRun([this, id] {
        UiLog("frame " + std::to_string(m_resourceId) + " command " + std::to_string(id));
        OnCommand(id);
    });
}

void CFrameWnd::SetWindowTitle(const std::string& title)
{
    UiRun([&] {
        if (m_window)
            m_window->setWindowTitle(toQ(title));
    });
}

std::string CFrameWnd::GetWindowTitle() const
{
    return UiCall([this] { return m_window ? fromQ(m_window->windowTitle()) : std::string(); });
}

void CFrameWnd::CheckMenuItem(UINT id, bool checked)
{
    UiRun([&] {
        auto* window = static_cast<FrameWindow*>(m_window);
        auto found = window ? window->actions.find(id) : decltype(window->actions.end()){};
        if (!window || found == window->actions.end())
            return;
        // An item becomes checkable only once a check is set through here, and LogState lists only
        // checkable items.
        found->second->setCheckable(true);
        found->second->setChecked(checked);
    });
}

bool CFrameWnd::IsMenuItemChecked(UINT id) const
{
    return UiCall([&] {
        auto* window = static_cast<FrameWindow*>(m_window);
        if (!window)
            return false;
        auto found = window->actions.find(id);
        return found != window->actions.end() && found->second->isChecked();
    });
}

std::string CFrameWnd::ToolTipOf(UINT id) const
{
    return UiCall([&] {
        auto* window = static_cast<FrameWindow*>(m_window);
        auto found = window ? window->actions.find(id) : decltype(window->actions.end()){};
        return window && found != window->actions.end() ? fromQ(found->second->toolTip())
                                                        : std::string();
    });
}

std::string CFrameWnd::PromptOf(UINT id) const
{
    return UiCall([&] {
        auto* window = static_cast<FrameWindow*>(m_window);
        auto found = window ? window->actions.find(id) : decltype(window->actions.end()){};
        return window && found != window->actions.end() ? fromQ(found->second->statusTip())
                                                        : std::string();
    });
}

void CFrameWnd::SetMessageText(const std::string& text)
{
    UiRun([&] {
        if (m_window)
            m_window->statusBar()->showMessage(toQ(text));
    });
}

int CFrameWnd::StatusPaneCount() const
{
    return UiCall([this] { return m_window ? m_window->property("xnStatusPanes").toInt() : 0; });
}

std::vector<UINT> CFrameWnd::ToolbarCommands() const
{
    return UiCall([this] {
        std::vector<UINT> ids;
        auto* window = static_cast<FrameWindow*>(m_window);
        auto* tools = window ? window->findChild<QToolBar*>("toolbar") : nullptr;
        if (!tools)
            return ids;
        for (QAction* action : tools->actions()) {
            // A tool bar action with no entry in actions, such as a separator, is reported as
            // ID_SEPARATOR. Each action is found by scanning the whole map.
            UINT id = ID_SEPARATOR;
            for (const auto& [command, known] : window->actions) {
                if (known == action)
                    id = command;
            }
            ids.push_back(id);
        }
        return ids;
    });
}

bool CFrameWnd::ToolbarVisible() const
{
    return UiCall([this] {
        auto* tools = m_window ? m_window->findChild<QToolBar*>("toolbar") : nullptr;
        // isHidden rather than isVisible, so a tool bar that was not hidden counts as visible even
        // before the window is shown.
        return tools && !tools->isHidden();
    });
}

void CFrameWnd::ShowWindow()
{
    UiRun([this] {
        if (!m_window)
            return;
        m_window->show();
        UiLog("frame " + std::to_string(m_resourceId) + " shown " +
              UiQuote(fromQ(m_window->windowTitle())));
    });
}

void CFrameWnd::LogState()
{
    UiRun([this] {
        auto* window = static_cast<FrameWindow*>(m_window);
        if (!window)
            return;
        std::string line = "state frame " + std::to_string(m_resourceId) + " title " +
                           UiQuote(fromQ(window->windowTitle()));
        for (const auto& [id, action] : window->actions) {
            if (action->isCheckable())
                line += " " + std::to_string(id) + (action->isChecked() ? " on" : " off");
        }
        UiLog(line);
    });
}

int CFrameWnd::Run()
{
    const std::string key = "frame " + std::to_string(m_resourceId);
    UiRun([this, key] {
        if (!m_window)
            return;
        // Script steps for this frame: "click" chooses a command, "state" logs the check marks,
        // "call" runs code on the frame, and any other verb returns false. The last callback runs
        // when no one can see the window: it marks the run as unseen and closes it.
        runAnswerLater(
            m_window, key, [this] { return m_closed.load(); },
            [this](const UiStep& step) {
                if (step.verb == "click") {
                    // A menu or toolbar command is chosen as a person chooses it; any other
                    // command goes straight to the window.
                    auto* window = static_cast<FrameWindow*>(m_window);
                    // Going through trigger runs the same path as a person's click, including the
                    // check-mark handling in Create.
                    auto found = window->actions.find(static_cast<UINT>(step.id));
                    if (found != window->actions.end())
                        found->second->trigger();
                    else
                        SendCommand(static_cast<UINT>(step.id));
                    return true;
                }
                if (step.verb == "state") {
                    LogState();
                    return true;
                }
                if (step.verb == "call") {
                    step.call(*this);
                    return true;
                }
                return false;
            },
            [this] {
                m_unseen = true;
                Close();
            });
    });
    // On the UI thread, blocking on the condition variable would stop the close from ever being
    // processed, so events are pumped here until the window closes.
    if (UiIsUiThread()) {
        QEventLoop loop;
        while (!m_closed)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        std::unique_lock<std::mutex> hold(closeLock);
        closeSignal.wait(hold, [this] { return m_closed.load(); });
    }
    // -1 only when the window was never seen; a normal close returns 0.
    return m_unseen ? -1 : 0;
}

void CFrameWnd::Close()
{
    UiRun([this] {
        // The m_closed check lets a repeated Close, or a Close after the window closed, do
        // nothing.
        if (m_window && !m_closed)
            m_window->close();
    });
}
