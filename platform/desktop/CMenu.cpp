/*
 * Keeps a pop-up menu as a list of items and, when tracked, settles the choice in one of three
 * ways. A scripted answer is used first; with none, an unattended run refuses the menu; otherwise
 * a real QMenu is shown. Items can only be added after CreatePopupMenu, which also empties the
 * list. TrackPopupMenu records its flags and point for lastFlags and lastPoint before any UI work,
 * and logs the items and the outcome. UiDesktopSize reports the primary screen's size.
 */
#include "CMenu.h"

#include "CWnd.h"
#include "DeskInternal.h"
#include "UiThread.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <atomic>

namespace
{

// Written by each TrackPopupMenu call before the menu is shown, and read back by the static
// checks.
std::atomic<UINT> trackedFlags{0};
std::atomic<int> trackedX{0}, trackedY{0};

} // namespace

BOOL CMenu::CreatePopupMenu()
{
    m_items.clear();
    m_created = true;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT id, const char* text)
{
    // AppendMenu before CreatePopupMenu fails and adds nothing.
    if (!m_created)
        return FALSE;
    // Null text is stored as empty. A separator keeps the id it was given, but GetMenuItemID
    // reports 0 for it.
    m_items.push_back({id, text ? text : "", (flags & MF_SEPARATOR) != 0});
    return TRUE;
}

UINT CMenu::GetMenuItemID(int index) const
{
    // Out of range gives all bits set.
    if (index < 0 || index >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    return m_items[index].separator ? 0 : m_items[index].id;
}

std::string CMenu::GetMenuString(int index) const
{
    return index < 0 || index >= GetMenuItemCount() ? std::string() : m_items[index].text;
}

UINT CMenu::lastFlags()
{
    return trackedFlags;
}

CPoint CMenu::lastPoint()
{
    return {trackedX, trackedY};
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner)
{
    trackedFlags = flags;
    trackedX = x;
    trackedY = y;
    return UiCall([&]() -> UINT {
        std::string shown = "menu shown";
        for (const Item& item : m_items)
            shown += item.separator ? " -" : " " + std::to_string(item.id) + " " + UiQuote(item.text);
        UiLog(shown);
        UiAnswer answer;
        if (UiTakeAnswer("menu", answer)) {
            // The first click step whose id matches a non-separator item wins; other verbs and
            // unknown ids are skipped, and if none match the menu counts as dismissed.
            for (const UiStep& step : answer.steps) {
                if (step.verb != "click")
                    continue;
                for (const Item& item : m_items) {
                    if (!item.separator && item.id == static_cast<UINT>(step.id)) {
                        UiLog("menu chose " + std::to_string(item.id));
                        return item.id;
                    }
                }
            }
            UiLog("menu dismissed");
            return 0;
        }
        // With no answer and no one to click, the menu is recorded as unanswered and returns 0
        // without being shown.
        if (UiUnattended()) {
            UiLog("unanswered menu");
            UiRecordUnanswered("menu");
            return 0;
        }
        QMenu menu(owner ? owner->widget() : nullptr);
        for (const Item& item : m_items) {
            if (item.separator) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(labelText(toQ(item.text)));
            // The id travels in the action's data so the chosen action yields it; separators get
            // no action.
            action->setData(item.id);
        }
        QPoint at(x, y);
        // Right alignment moves the menu left by its width so its right edge sits at x: x 500 with
        // width 120 shows it at 380.
        if (flags & TPM_RIGHTALIGN)
            at.rx() -= menu.sizeHint().width();
        QAction* chosen = menu.exec(at);
        // A dismissed real menu also gives 0, like a scripted dismissal.
        UINT id = chosen ? chosen->data().toUInt() : 0;
        UiLog(id ? "menu chose " + std::to_string(id) : std::string("menu dismissed"));
        return id;
    });
}

CPoint UiDesktopSize()
{
    return UiCall([]() -> CPoint {
        QScreen* screen = QGuiApplication::primaryScreen();
        // No primary screen gives (0,0).
        if (!screen)
            return {};
        QRect r = screen->geometry();
        return {r.width(), r.height()};
    });
}
