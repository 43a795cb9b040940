// A list view in report style: columns, rows of texts with item data and a small icon, the
// selection, sorting by the owner's comparator and label editing (template option
// "editlabels"; "single" allows one selected row). It notifies its dialog's OnNotify with
// NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_ITEMCHANGED (a row's LVIS_SELECTED state changed, by the
// user or by code), LVN_COLUMNCLICK (iSubItem is the column), LVN_ENDLABELEDIT (pszText the
// new text, null when the edit was cancelled; result TRUE keeps it) and LVN_GETDISPINFO for
// texts set as LPSTR_TEXTCALLBACK (the owner writes into pszText, cchTextMax bytes).
#pragma once

#include "CWnd.h"

#include <memory>
#include <string>

class QPoint;
class QRect;
struct ListLink;

struct NMLISTVIEW {
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    LPARAM lParam = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    BOOL result = FALSE;
};

using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortData);

class CListCtrl : public CWnd
{
public:
    ~CListCtrl() override;

    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    int InsertItem(int index, const char* text, int image = -1);
    BOOL SetItemText(int item, int subItem, const char* text);
    std::string GetItemTextUtf8(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    int GetItemCount() const;
    int columnCount() const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    // The next item after start (-1: from the first) with the flags' state (LVNI_SELECTED).
    int GetNextItem(int start, UINT flags) const;
    UINT GetSelectedCount() const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);
    // Adds a small icon (a resource icon number) and returns its image index.
    int AddSmallIcon(UINT iconId);
    // Adds a large icon (of the icon view; the report style shows the small ones) and returns
    // its image index; the number of large or small icons held.
    int AddLargeIcon(UINT iconId);
    int GetImageCount(BOOL large) const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    // Starts editing the label of item, as a user's slow click does.
    void EditLabel(int item);

    // For the layer: a user's selection of item (the script's "select"), and the view made
    // for a template's "list" control.
    void userSelect(int item);
    // A user's label edit of item ending with text, and a click on a column's header.
    void userEditLabel(int item, const std::string& text);
    void userColumnClick(int column);
    QWidget* createView(const ControlTemplate& control, QWidget* container);
    // For the view: the row at a point of the list's viewport (-1: none), a row's rectangle
    // there, whether a row is selected, and a row made the only selected and current one.
    int rowAt(const QPoint& point) const;
    QRect rowRect(int row) const;
    bool isRowSelected(int row) const;
    void selectOnly(int row);

private:
    // How the rows' model reaches this control; cut when the control goes, since the view may
    // outlive it (a frame's list goes with the frame) and still draw.
    std::shared_ptr<ListLink> m_link;
};
