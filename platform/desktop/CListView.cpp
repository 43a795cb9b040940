/*
 * Builds the view's one list widget through the owned CListCtrl and adds the right-click and
 * drag-start handling that the plain list lacks. An event filter on the list's viewport turns a
 * right press into userRightClick, and a left-button move of at least 8 pixels from the press into
 * userBeginDrag. Both first make the row under the pointer the only selection when it is not
 * already selected. They then send NM_RCLICK or LVN_BEGINDRAG, with the row and its item data, to
 * the view's OnNotify. createListView must run first, since the right-click path needs the list's
 * widget and viewOrigin reads m_widget.
 */
#include "CListView.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

namespace
{

// Turns the list's right clicks and drag starts into the view's notifications.
class ViewEvents : public QObject
{
public:
    ViewEvents(CListView* view, CListCtrl& list, QWidget* parent)
        : QObject(parent), m_view(view), m_list(list)
    {
    }

protected:
    // Every press records its point so a later move can measure its distance from it; returning
    // true keeps the list widget from also handling the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressed = mouse->position().toPoint();
            m_dragging = false;
            // A right press on an unselected row selects only that row, but a press on a row that
            // is already selected keeps the whole selection; below the rows, -1 is passed on.
            if (mouse->button() == Qt::RightButton) {
                const int row = m_list.rowAt(m_pressed);
                if (row >= 0 && !m_list.isRowSelected(row))
                    m_list.selectOnly(row);
                m_view->userRightClick(row);
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Example: a press at (10,10) and a move to (15,13) give 5+3 = 8, so the drag starts;
            // m_dragging stops further moves of the same press from starting another.
            if ((mouse->buttons() & Qt::LeftButton) && !m_dragging &&
                (mouse->position().toPoint() - m_pressed).manhattanLength() >= 8) {
                const int row = m_list.rowAt(m_pressed);
                // A drag from the empty space below the rows is left to the list itself.
                if (row >= 0) {
                    m_dragging = true;
                    m_view->userBeginDrag(row);
                    return true;
                }
            }
        }
        return false;
    }

private:
    CListView* m_view;
    CListCtrl& m_list;
    QPoint m_pressed;
    bool m_dragging = false;
};

} // namespace

// Template number 0: the list is built in code by createListView, not from a dialog template.
CListView::CListView() : CDialog(0) {}

CListView::~CListView()
{
    // Only the pointer is cleared here; the list widget is not deleted by this destructor.
    m_widget = nullptr;
}

QWidget* CListView::createListView(QWidget* parent)
{
    return UiCall([&]() -> QWidget* {
        ControlTemplate control;
        control.kind = ControlKind::List;
        control.id = 0xE900; // the view's own id
        QWidget* list = m_list.createView(control, parent);
        // Binds m_list to the new widget with this view as its dialog, so the list's notifications
        // reach this view's OnNotify.
        DialogBuilder::initWindow(m_list, list, control.id, ControlKind::List, this);
        auto* tree = qobject_cast<QTreeView*>(list);
        // The filter watches the viewport, where mouse events land, so its points are the viewport
        // points that rowAt expects; it is parented to the tree and goes with it.
        tree->viewport()->installEventFilter(new ViewEvents(this, m_list, tree));
        tree->setObjectName("SysListView32");
        m_widget = list;
        return list;
    });
}

void CListView::viewOrigin(int& x, int& y) const
{
    // Reports (0,0) while there is no widget.
    QPoint origin = m_widget ? m_widget->mapToGlobal(QPoint(0, 0)) : QPoint();
    x = origin.x();
    y = origin.y();
}

void CListView::userRightClick(int row)
{
    UiRun([&] {
        auto* tree = qobject_cast<QTreeView*>(m_list.widget());
        if (!tree)
            return;
        QPoint at;
        // For row -1, or a row out of range, the point stays at the viewport's top-left, which the
        // mapping below moves just under the header.
        if (row >= 0 && row < m_list.GetItemCount()) {
            at = m_list.rowRect(row).center();
            if (!m_list.isRowSelected(row))
                m_list.selectOnly(row);
        }
        // Points are the view window's, as Windows gives them (below the header).
        at = tree->viewport()->mapTo(tree, at);
        // Stored before OnNotify so the handler can read clickX and clickY.
        m_clickX = at.x();
        m_clickY = at.y();
        NMLISTVIEW info;
        info.iItem = row;
        // With no row, the item data is 0.
        info.lParam = row >= 0 ? static_cast<LPARAM>(m_list.GetItemData(row)) : 0;
        OnNotify(static_cast<UINT>(m_list.GetDlgCtrlID()), NM_RCLICK, &info);
    });
}

void CListView::userBeginDrag(int row)
{
    UiRun([&] {
        // The press that starts a drag selects the row under it.
        if (row >= 0 && row < m_list.GetItemCount() && !m_list.isRowSelected(row))
            m_list.selectOnly(row);
        NMLISTVIEW info;
        info.iItem = row;
        info.lParam = static_cast<LPARAM>(m_list.GetItemData(row));
        OnNotify(static_cast<UINT>(m_list.GetDlgCtrlID()), LVN_BEGINDRAG, &info);
    });
}
