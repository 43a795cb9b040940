#include "CListView.h"

#include "DeskInternal.h"
#include "UiThread.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

namespace
{

// Turns the list's right clicks and drag starts into the view's notifications.
class ViewEvents : public QObject
{
public:
    ViewEvents(CListView* view, QTreeWidget* list) : QObject(list), m_view(view), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_pressed = mouse->position().toPoint();
            m_dragging = false;
            if (mouse->button() == Qt::RightButton) {
                QTreeWidgetItem* item = m_list->itemAt(m_pressed);
                if (item && !item->isSelected())
                    m_list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
                m_view->userRightClick(item ? m_list->indexOfTopLevelItem(item) : -1);
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if ((mouse->buttons() & Qt::LeftButton) && !m_dragging &&
                (mouse->position().toPoint() - m_pressed).manhattanLength() >= 8) {
                QTreeWidgetItem* item = m_list->itemAt(m_pressed);
                if (item) {
                    m_dragging = true;
                    m_view->userBeginDrag(m_list->indexOfTopLevelItem(item));
                    return true;
                }
            }
        }
        return false;
    }

private:
    CListView* m_view;
    QTreeWidget* m_list;
    QPoint m_pressed;
    bool m_dragging = false;
};

} // namespace

CListView::CListView() : CDialog(0) {}

CListView::~CListView()
{
    m_widget = nullptr;
}

QWidget* CListView::createListView(QWidget* parent)
{
    return UiCall([&]() -> QWidget* {
        ControlTemplate control;
        control.kind = ControlKind::List;
        control.id = 0xE900; // the view's own id
        QWidget* list = m_list.createView(control, parent);
        DialogBuilder::initWindow(m_list, list, control.id, ControlKind::List, this);
        auto* tree = qobject_cast<QTreeWidget*>(list);
        // No heading yet: the view's first InsertColumn names the first column.
        tree->setHeaderLabels({QString()});
        tree->viewport()->installEventFilter(new ViewEvents(this, tree));
        tree->setObjectName("SysListView32");
        m_widget = list;
        return list;
    });
}

void CListView::viewOrigin(int& x, int& y) const
{
    QPoint origin = m_widget ? m_widget->mapToGlobal(QPoint(0, 0)) : QPoint();
    x = origin.x();
    y = origin.y();
}

void CListView::userRightClick(int row)
{
    UiRun([&] {
        auto* tree = qobject_cast<QTreeWidget*>(m_list.widget());
        if (!tree)
            return;
        QPoint at;
        if (QTreeWidgetItem* item = tree->topLevelItem(row)) {
            at = tree->visualItemRect(item).center();
            if (!item->isSelected())
                tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        }
        // Points are the view window's, as Windows gives them (below the header).
        at = tree->viewport()->mapTo(tree, at);
        m_clickX = at.x();
        m_clickY = at.y();
        NMLISTVIEW info;
        info.iItem = row;
        info.lParam = row >= 0 ? static_cast<LPARAM>(m_list.GetItemData(row)) : 0;
        OnNotify(static_cast<UINT>(m_list.GetDlgCtrlID()), NM_RCLICK, &info);
    });
}

void CListView::userBeginDrag(int row)
{
    UiRun([&] {
        // The press that starts a drag selects the row under it.
        auto* tree = qobject_cast<QTreeWidget*>(m_list.widget());
        QTreeWidgetItem* item = tree ? tree->topLevelItem(row) : nullptr;
        if (item && !item->isSelected())
            tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
        NMLISTVIEW info;
        info.iItem = row;
        info.lParam = static_cast<LPARAM>(m_list.GetItemData(row));
        OnNotify(static_cast<UINT>(m_list.GetDlgCtrlID()), LVN_BEGINDRAG, &info);
    });
}
