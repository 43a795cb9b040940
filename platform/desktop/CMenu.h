// Pop-up menus: built item by item and tracked at a screen point. The choice is returned (as
// TPM_RETURNCMD does). Scripts answer a menu under the key "menu" with "click <id>" (any other
// answer, or none, dismisses it); the log records "menu shown" with its items, then "menu
// chose <id>" or "menu dismissed".
#pragma once

#include "DeskTypes.h"

#include <string>
#include <vector>

class CWnd;

#define MF_STRING 0x0u
#define MF_SEPARATOR 0x800u
#define TPM_LEFTALIGN 0x0u
#define TPM_RIGHTALIGN 0x8u
#define TPM_RETURNCMD 0x100u

struct CPoint {
    int x = 0;
    int y = 0;
};

class CMenu
{
public:
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr);
    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    UINT GetMenuItemID(int index) const;
    std::string GetMenuString(int index) const;

    // Shows the menu at the screen point and returns the chosen command (0: none).
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);

    // Of the last menu tracked: its alignment flags and point, for checks.
    static UINT lastFlags();
    static CPoint lastPoint();

private:
    struct Item {
        UINT id;
        std::string text;
        bool separator;
    };
    std::vector<Item> m_items;
    bool m_created = false;
};

// The desktop's size, for placing menus.
CPoint UiDesktopSize();
