// A view that is one report-style list filling its frame's client area (the list-view class
// "SysListView32"): multi-selection, item data, texts asked of the view through
// LVN_GETDISPINFO, sorting by the view's comparator. The list's notifications arrive at the
// view's OnNotify: besides the list's own, NM_RCLICK (a right click, with the point in view
// coordinates in iItem/iSubItem of ptAction) and LVN_BEGINDRAG (a user starting to drag a row).
#pragma once

#include "CDialog.h"
#include "CListCtrl.h"

#define LVN_BEGINDRAG (-109)

struct NMITEMACTIVATE : NMLISTVIEW {
};

class CListView : public CDialog
{
public:
    CListView();
    ~CListView() override;

    CListCtrl& GetListCtrl() { return m_list; }
    const CListCtrl& GetListCtrl() const { return m_list; }

    // Builds the list inside parent (the frame's client area). Called by the frame.
    QWidget* createListView(QWidget* parent);

    // The last right click's point in view coordinates.
    int clickX() const { return m_clickX; }
    int clickY() const { return m_clickY; }
    // The view window's top-left corner in screen coordinates.
    void viewOrigin(int& x, int& y) const;

    // For tests and scripts: a user's right click on row (-1: below the rows) and a user
    // starting to drag row.
    void userRightClick(int row);
    void userBeginDrag(int row);

private:
    CListCtrl m_list;
    int m_clickX = 0;
    int m_clickY = 0;
};
