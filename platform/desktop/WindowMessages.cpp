/*
 * Emulates, within one process, registered message ids, per-thread message-filter hooks and posted
 * messages. The id table and hook list share one mutex. Hooks are records in a vector, newest
 * last, and each handle is its record's address. nextHook walks the vector backwards to the next
 * hook of the same thread, so UiRunMessageFilter starts the chain and each hook continues it
 * through CallNextHookEx. ModalWindow sends a bare F1 through that chain, then falls back to a
 * button that markHelpButton tagged.
 */
#include "WindowMessages.h"

#include "CWnd.h"
#include "DeskInternal.h"
#include "LastError.h"
#include "Threads.h"
#include "UiThread.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// A hook's procedure and the thread whose filter it joins; the record's address, cast, is the
// HHOOK handed out.
struct Hook {
    HOOKPROC proc;
    DWORD thread;
};

std::mutex messagesLock;
std::map<std::string, UINT> registered;
// Newest last; a hook is identified by its record's address.
std::vector<std::unique_ptr<Hook>> hooks;

// Lower-cases byte by byte, so "MyMsg" and "MYMSG" map to one registered id.
std::string folded(const char* name)
{
    std::string text(name);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The hook of thread that runs after hook (the newest one for a null hook); null at the end of
// the chain.
HOOKPROC nextHook(HHOOK hook, DWORD thread)
{
    std::lock_guard<std::mutex> hold(messagesLock);
    // A null hook starts at the newest record; a known hook starts just past it; an unknown hook
    // leaves the iterator at rend, so the chain ends with null.
    auto it = hooks.rbegin();
    if (hook) {
        it = std::find_if(hooks.rbegin(), hooks.rend(), [hook](const auto& h) {
            return reinterpret_cast<HHOOK>(h.get()) == hook;
        });
        if (it != hooks.rend())
            ++it;
    }
    for (; it != hooks.rend(); ++it) {
        if ((*it)->thread == thread)
            return (*it)->proc;
    }
    return nullptr;
}

} // namespace

UINT RegisterWindowMessage(const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> hold(messagesLock);
    auto [it, added] = registered.emplace(folded(name), 0);
    if (added)
        it->second = 0xC000u + static_cast<UINT>(registered.size() - 1);
    return it->second;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (idHook != WH_MSGFILTER || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(messagesLock);
    hooks.push_back(std::make_unique<Hook>(Hook{proc, threadId}));
    return reinterpret_cast<HHOOK>(hooks.back().get());
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    std::lock_guard<std::mutex> hold(messagesLock);
    auto it = std::find_if(hooks.begin(), hooks.end(), [hook](const auto& h) {
        return reinterpret_cast<HHOOK>(h.get()) == hook;
    });
    if (it == hooks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    // The chain is looked up for the calling thread, not the thread the hook was set for.
    HOOKPROC next = nextHook(hook, GetCurrentThreadId());
    return next ? next(code, wParam, lParam) : 0;
}

bool UiRunMessageFilter(int code, MSG& msg)
{
    // The newest hook of this thread; it calls the older ones itself.
    HOOKPROC first = nextHook(nullptr, GetCurrentThreadId());
    return first && first(code, 0, reinterpret_cast<LPARAM>(&msg)) != 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CWnd::FromHandle(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    UiPost([hwnd, message, wParam, lParam] {
        // A window that is no longer up (its run ended) gets nothing.
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (wnd && wnd->widget())
            wnd->WindowProc(message, wParam, lParam);
    });
    return TRUE;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd)
        return nullptr;
    if (flags == GA_PARENT)
        return wnd->GetParent() ? wnd->GetParent()->GetSafeHwnd() : nullptr;
    // GA_ROOT and any flag other than GA_PARENT climb to the top of the parent chain.
    while (wnd->GetParent())
        wnd = wnd->GetParent();
    return wnd->GetSafeHwnd();
}

void markHelpButton(QWidget* button, int id)
{
    if (id == IDHELP || id == ID_HELP)
        button->setProperty("xnHelpButton", true);
}

void ModalWindow::keyPressEvent(QKeyEvent* event)
{
    // Any other key, or F1 with a modifier held, goes to QDialog as usual.
    if (event->key() != Qt::Key_F1 || event->modifiers() != Qt::NoModifier)
        return QDialog::keyPressEvent(event);
    QWidget* focus = focusWidget();
    // The message names the focused control's window, else this dialog's own window, else no
    // window.
    CWnd* wnd = UiWindowOfWidget(focus ? focus : this);
    if (!wnd)
        wnd = UiWindowOfWidget(this);
    MSG msg;
    msg.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F1;
    if (UiRunMessageFilter(MSGF_DIALOGBOX, msg))
        return;
    // Otherwise it does what the window's Help button does.
    for (auto* button : findChildren<QAbstractButton*>()) {
        // The first visible, enabled button tagged by markHelpButton is clicked; with none, the
        // press is dropped.
        if (button->property("xnHelpButton").toBool() && button->isVisible() &&
            button->isEnabled()) {
            button->click();
            return;
        }
    }
}
