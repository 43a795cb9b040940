#include "CListCtrl.h"

#include "DeskInternal.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace
{

constexpr int dataRole = Qt::UserRole;         // item data (LPARAM)
constexpr int callbackRole = Qt::UserRole + 1; // column texts asked of the owner
constexpr int committedRole = Qt::UserRole + 2; // label text before an edit

QTreeWidget* viewOf(QWidget* w)
{
    return qobject_cast<QTreeWidget*>(w);
}

CDialog* ownerOf(CWnd* list)
{
    return dynamic_cast<CDialog*>(list->GetParent());
}

void notify(CWnd* list, int code, NMLISTVIEW& info)
{
    if (CDialog* owner = ownerOf(list))
        owner->OnNotify(static_cast<UINT>(list->GetDlgCtrlID()), code, &info);
}

// Asks the owner for the texts of the columns marked as callbacks.
void fillCallbackTexts(CWnd* list, QTreeWidgetItem* item, int row)
{
    int mask = item->data(0, callbackRole).toInt();
    // The view's columns: an item counts only the columns it has been given data for.
    const int columns = item->treeWidget() ? item->treeWidget()->columnCount() : item->columnCount();
    for (int col = 0; mask && col < columns && col < 31; ++col) {
        if (!(mask & (1 << col)))
            continue;
        char buf[1024] = "";
        NMLISTVIEW info;
        info.iItem = row;
        info.iSubItem = col;
        info.lParam = item->data(0, dataRole).value<qlonglong>();
        info.pszText = buf;
        info.cchTextMax = sizeof buf;
        notify(list, LVN_GETDISPINFO, info);
        buf[sizeof buf - 1] = '\0';
        // The owner's text is no user's label edit.
        QTreeWidget* view = item->treeWidget();
        const bool quiet = view && view->property("xnQuiet").toBool();
        if (view)
            view->setProperty("xnQuiet", true);
        item->setText(col, QString::fromUtf8(buf));
        if (col == 0)
            item->setData(0, committedRole, item->text(0));
        if (view)
            view->setProperty("xnQuiet", quiet);
    }
}

} // namespace

QWidget* CListCtrl::createView(const ControlTemplate& c, QWidget* container)
{
    auto* view = new QTreeWidget(container);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    bool single = c.options.find("single") != std::string::npos;
    view->setSelectionMode(single ? QAbstractItemView::SingleSelection
                                  : QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(c.options.find("editlabels") != std::string::npos
                              ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                              : QAbstractItemView::NoEditTriggers);
    view->setProperty("xnEditLabels", c.options.find("editlabels") != std::string::npos);
    QStringList headings;
    for (const std::string& column : c.columns) {
        size_t colon = column.rfind(':');
        headings << toQ(column.substr(0, colon));
    }
    // A list without template columns starts with one unnamed column, which the first
    // InsertColumn takes over (Qt would name it "1").
    if (headings.isEmpty())
        headings << QString();
    view->setColumnCount(static_cast<int>(headings.size()));
    view->setHeaderLabels(headings);
    for (size_t i = 0; i < c.columns.size(); ++i) {
        size_t colon = c.columns[i].rfind(':');
        if (colon != std::string::npos)
            view->setColumnWidth(static_cast<int>(i), std::atoi(c.columns[i].c_str() + colon + 1) * 3 / 2);
    }
    view->header()->setSectionsClickable(true);
    auto selected = std::make_shared<std::vector<QTreeWidgetItem*>>();
    QObject::connect(view, &QTreeWidget::itemSelectionChanged, view, [this, view, selected] {
        std::vector<QTreeWidgetItem*> now;
        for (QTreeWidgetItem* item : view->selectedItems())
            now.push_back(item);
        for (int row = 0; row < view->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = view->topLevelItem(row);
            bool was = std::find(selected->begin(), selected->end(), item) != selected->end();
            bool is = item->isSelected();
            if (was == is)
                continue;
            NMLISTVIEW info;
            info.iItem = row;
            info.uOldState = was ? LVIS_SELECTED : 0;
            info.uNewState = is ? LVIS_SELECTED : 0;
            info.lParam = item->data(0, dataRole).value<qlonglong>();
            notify(this, LVN_ITEMCHANGED, info);
        }
        *selected = now;
    });
    auto rowNotify = [this, view](int code) {
        return [this, view, code](QTreeWidgetItem* item, int column) {
            NMLISTVIEW info;
            info.iItem = view->indexOfTopLevelItem(item);
            info.iSubItem = column;
            info.lParam = item ? item->data(0, dataRole).value<qlonglong>() : 0;
            notify(this, code, info);
        };
    };
    QObject::connect(view, &QTreeWidget::itemClicked, view, rowNotify(NM_CLICK));
    QObject::connect(view, &QTreeWidget::itemDoubleClicked, view, rowNotify(NM_DBLCLK));
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view,
                     [this](int column) { userColumnClick(column); });
    // A finished label edit asks the owner, which keeps the new text or has the old one back.
    QObject::connect(view, &QTreeWidget::itemChanged, view, [this, view](QTreeWidgetItem* item,
                                                                         int column) {
        if (column != 0 || view->property("xnQuiet").toBool())
            return;
        QString before = item->data(0, committedRole).toString();
        if (item->text(0) == before)
            return;
        std::string text = fromQ(item->text(0));
        NMLISTVIEW info;
        info.iItem = view->indexOfTopLevelItem(item);
        info.lParam = item->data(0, dataRole).value<qlonglong>();
        info.pszText = text.data();
        info.cchTextMax = static_cast<int>(text.size() + 1);
        notify(this, LVN_ENDLABELEDIT, info);
        view->setProperty("xnQuiet", true);
        if (info.result)
            item->setData(0, committedRole, item->text(0));
        else
            item->setText(0, before);
        view->setProperty("xnQuiet", false);
    });
    return view;
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    QTreeWidget* view = viewOf(m_widget);
    if (!view || column < 0)
        return -1;
    QTreeWidgetItem* header = view->headerItem();
    int count = view->columnCount();
    bool fresh = count == 1 && header->text(0).isEmpty() && column == 0;
    if (!fresh) {
        column = std::min(column, count);
        view->setColumnCount(count + 1);
        for (int i = count; i > column; --i)
            header->setText(i, header->text(i - 1));
    }
    header->setText(column, toQ(heading));
    Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                          : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    header->setTextAlignment(column, align | Qt::AlignVCenter);
    if (width >= 0)
        view->setColumnWidth(column, width);
    return column;
}

int CListCtrl::InsertItem(int index, const char* text, int image)
{
    QTreeWidget* view = viewOf(m_widget);
    if (!view)
        return -1;
    index = std::clamp(index, 0, view->topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    if (view->property("xnEditLabels").toBool())
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    view->setProperty("xnQuiet", true);
    if (image >= 0) {
        item->setIcon(0, view->style()->standardIcon(QStyle::SP_FileIcon));
        item->setData(1, Qt::UserRole, image);
    }
    view->insertTopLevelItem(index, item);
    view->setProperty("xnQuiet", false);
    SetItemText(index, 0, text);
    return index;
}

BOOL CListCtrl::SetItemText(int row, int subItem, const char* text)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item || subItem < 0 || subItem >= std::max(view->columnCount(), 1) || subItem > 30)
        return FALSE;
    int mask = item->data(0, callbackRole).toInt();
    view->setProperty("xnQuiet", true);
    if (text == LPSTR_TEXTCALLBACK) {
        item->setData(0, callbackRole, mask | (1 << subItem));
        fillCallbackTexts(this, item, row);
    } else {
        item->setData(0, callbackRole, mask & ~(1 << subItem));
        item->setText(subItem, toQ(text));
    }
    if (subItem == 0)
        item->setData(0, committedRole, item->text(0));
    view->setProperty("xnQuiet", false);
    return TRUE;
}

std::string CListCtrl::GetItemTextUtf8(int row, int subItem) const
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return {};
    fillCallbackTexts(const_cast<CListCtrl*>(this), item, row);
    return fromQ(item->text(subItem));
}

BOOL CListCtrl::SetItemData(int row, DWORD_PTR data)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return FALSE;
    view->setProperty("xnQuiet", true);
    item->setData(0, dataRole, static_cast<qlonglong>(data));
    view->setProperty("xnQuiet", false);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int row) const
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    return item ? static_cast<DWORD_PTR>(item->data(0, dataRole).value<qlonglong>()) : 0;
}

int CListCtrl::GetItemCount() const
{
    QTreeWidget* view = viewOf(m_widget);
    return view ? view->topLevelItemCount() : 0;
}

int CListCtrl::columnCount() const
{
    QTreeWidget* view = viewOf(m_widget);
    return view ? view->columnCount() : 0;
}

BOOL CListCtrl::DeleteItem(int row)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return FALSE;
    delete view->takeTopLevelItem(row);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* view = viewOf(m_widget);
    if (!view)
        return FALSE;
    view->clear();
    return TRUE;
}

int CListCtrl::GetNextItem(int start, UINT flags) const
{
    QTreeWidget* view = viewOf(m_widget);
    if (!view)
        return -1;
    for (int row = start + 1; row < view->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = view->topLevelItem(row);
        if ((flags & LVNI_SELECTED) && !item->isSelected())
            continue;
        if ((flags & LVNI_FOCUSED) && view->currentItem() != item)
            continue;
        return row;
    }
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    QTreeWidget* view = viewOf(m_widget);
    return view ? static_cast<UINT>(view->selectedItems().size()) : 0u;
}

BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return FALSE;
    if (mask & LVIS_FOCUSED && state & LVIS_FOCUSED)
        view->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    if (mask & LVIS_SELECTED)
        item->setSelected((state & LVIS_SELECTED) != 0);
    return TRUE;
}

UINT CListCtrl::GetItemState(int row, UINT mask) const
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return 0;
    UINT state = (item->isSelected() ? LVIS_SELECTED : 0u) |
                 (view->currentItem() == item ? LVIS_FOCUSED : 0u);
    return state & mask;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    QTreeWidget* view = viewOf(m_widget);
    if (!view || !compare)
        return FALSE;
    std::vector<QTreeWidgetItem*> items;
    std::vector<QTreeWidgetItem*> selected;
    while (view->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = view->topLevelItem(0);
        if (item->isSelected())
            selected.push_back(item);
        items.push_back(view->takeTopLevelItem(0));
    }
    std::stable_sort(items.begin(), items.end(), [compare, data](auto* a, auto* b) {
        return compare(a->data(0, dataRole).template value<qlonglong>(),
                       b->data(0, dataRole).template value<qlonglong>(),
                       static_cast<LPARAM>(data)) < 0;
    });
    view->setProperty("xnQuiet", true);
    for (QTreeWidgetItem* item : items)
        view->addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    view->setProperty("xnQuiet", false);
    return TRUE;
}

// Icons are counted, not drawn: the index an added one gets in its image list.
static int addImage(QTreeWidget* view, const char* imageList)
{
    if (!view)
        return -1;
    int count = view->property(imageList).toInt();
    view->setProperty(imageList, count + 1);
    return count;
}

int CListCtrl::AddSmallIcon(UINT)
{
    return addImage(viewOf(m_widget), "xnIcons");
}

int CListCtrl::AddLargeIcon(UINT)
{
    return addImage(viewOf(m_widget), "xnLargeIcons");
}

int CListCtrl::GetImageCount(BOOL large) const
{
    QTreeWidget* view = viewOf(m_widget);
    return view ? view->property(large ? "xnLargeIcons" : "xnIcons").toInt() : 0;
}

BOOL CListCtrl::EnsureVisible(int row, BOOL)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return FALSE;
    view->scrollToItem(item);
    return TRUE;
}

void CListCtrl::EditLabel(int row)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (item && (item->flags() & Qt::ItemIsEditable))
        view->editItem(item, 0);
}

void CListCtrl::userSelect(int row)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    if (!item)
        return;
    view->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect);
    NMLISTVIEW info;
    info.iItem = row;
    info.lParam = item->data(0, dataRole).value<qlonglong>();
    notify(this, NM_CLICK, info);
}

void CListCtrl::userEditLabel(int row, const std::string& text)
{
    QTreeWidget* view = viewOf(m_widget);
    QTreeWidgetItem* item = view ? view->topLevelItem(row) : nullptr;
    // The editor commits the text to the item, which the itemChanged handler takes up.
    if (item && (item->flags() & Qt::ItemIsEditable))
        item->setText(0, toQ(text));
}

void CListCtrl::userColumnClick(int column)
{
    NMLISTVIEW info;
    info.iSubItem = column;
    notify(this, LVN_COLUMNCLICK, info);
}
