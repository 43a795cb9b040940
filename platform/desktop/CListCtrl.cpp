/*
 * Backs a list control with a flat Qt tree view whose table model holds each row's item data,
 * image, texts and a mask of callback columns. The view asks the model only for the cells it
 * draws, and a callback cell is fetched from the owning dialog at that moment through
 * LVN_GETDISPINFO. A ListLink shared by control and model carries the control pointer under a
 * lock, so the destructor can cut it and later model queries return empty text without notifying.
 * createView wires selection, click, double-click and header-click signals to notifications sent
 * to the parent dialog, and the model's quiet flag keeps deletes, clears and sorts from reporting
 * LVN_ITEMCHANGED. The public methods find view and model through m_widget and return -1, FALSE, 0
 * or empty values when either is missing or a row is out of range.
 */
#include "CListCtrl.h"

#include "DeskInternal.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <mutex>
#include <vector>

// Shared by the control and its model; the lock is recursive because an owner answering a text
// request may call back into the list, whose callback cells take the same lock again on the same
// thread.
struct ListLink {
    std::recursive_mutex lock;
    CListCtrl* list = nullptr;
};

namespace
{

// Only a CDialog parent counts as owner; a list under any other parent sends no notifications.
CDialog* ownerOf(CWnd* list)
{
    return dynamic_cast<CDialog*>(list->GetParent());
}

// Passes the control's dialog id, the code and the filled NMLISTVIEW to the owner's OnNotify,
// which may write results back into info.
void notify(CWnd* list, int code, NMLISTVIEW& info)
{
    if (CDialog* owner = ownerOf(list))
        owner->OnNotify(static_cast<UINT>(list->GetDlgCtrlID()), code, &info);
}

// One row as the list holds it: item data, image, the texts set, and which columns the owner
// is asked for whenever they are shown (LPSTR_TEXTCALLBACK).
struct ListRow {
    // callbacks has bit n set when column n is asked of the owner; texts may be shorter than the
    // column count, and missing entries read as empty.
    LPARAM data = 0;
    int image = -1;
    unsigned callbacks = 0;
    std::vector<QString> texts;
};

// The rows of a list control. The view asks it only for the cells it shows, so a list of many
// rows costs their texts and item data, never a widget item each; callback texts are asked of
// the owner at that moment, as the list control does.
class ListModel : public QAbstractTableModel
{
public:
    // The model is parented to the view, so it is deleted with the view.
    ListModel(std::shared_ptr<ListLink> link, QWidget* view)
        : QAbstractTableModel(view), m_link(std::move(link)), m_view(view)
    {
    }

    // headings and alignments hold one entry per column and stay the same length; columnCount is
    // taken from headings.
    std::vector<ListRow> rows;
    std::vector<QString> headings;
    std::vector<Qt::Alignment> alignments;
    bool editLabels = false;
    // While set, selection changes come from the list's own rearranging, not from a change of
    // any row's state (a sort keeps the selected rows selected).
    bool quiet = false;

    // An index with a parent has no rows, which keeps the model flat.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headings.size());
    }

    // The text of a cell: the one set, or the owner's when the column is a callback.
    QString text(int row, int column) const
    {
        // A callback cell gets a 1024-byte buffer sent with LVN_GETDISPINFO under the link's lock;
        // the last byte is forced to zero so an owner filling the whole buffer still leaves a
        // terminated string.
        const ListRow& r = rows[static_cast<size_t>(row)];
        // Columns from 31 up cannot be callbacks, which keeps the shift within the mask.
        if (column < 31 && (r.callbacks & (1u << column))) {
            char buf[1024] = "";
            NMLISTVIEW info;
            info.iItem = row;
            info.iSubItem = column;
            info.lParam = r.data;
            info.pszText = buf;
            info.cchTextMax = sizeof buf;
            std::lock_guard<std::recursive_mutex> hold(m_link->lock);
            if (!m_link->list)
                return QString();
            notify(m_link->list, LVN_GETDISPINFO, info);
            buf[sizeof buf - 1] = '\0';
            return QString::fromUtf8(buf);
        }
        return static_cast<size_t>(column) < r.texts.size() ? r.texts[static_cast<size_t>(column)]
                                                             : QString();
    }

    // DisplayRole and EditRole both give the cell text, so an editor opens on the current label.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || static_cast<size_t>(index.row()) >= rows.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text(index.row(), index.column());
        if (role == Qt::DecorationRole && index.column() == 0 &&
            rows[static_cast<size_t>(index.row())].image >= 0) {
            // One picture serves every row: the list's image list has one small icon.
            if (m_icon.isNull())
                m_icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
            return m_icon;
        }
        return {};
    }

    // Header alignment is the column's horizontal one combined with vertical centring.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 ||
            static_cast<size_t>(section) >= headings.size())
            return {};
        if (role == Qt::DisplayRole)
            return headings[static_cast<size_t>(section)];
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(alignments[static_cast<size_t>(section)] | Qt::AlignVCenter);
        return {};
    }

    // Only column 0 is editable, and only when the template options contained "editlabels".
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (editLabels && index.column() == 0)
            f |= Qt::ItemIsEditable;
        return f;
    }

    // A finished label edit asks the owner, which keeps the new text or has the old one back.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Other roles, other columns and rows no longer present are refused.
        if (role != Qt::EditRole || index.column() != 0 ||
            static_cast<size_t>(index.row()) >= rows.size())
            return false;
        const QString before = text(index.row(), 0);
        const QString after = value.toString();
        // Committing the unchanged text sends no notification.
        if (after == before)
            return false;
        std::string edited = fromQ(after);
        NMLISTVIEW info;
        info.iItem = index.row();
        info.lParam = rows[static_cast<size_t>(index.row())].data;
        // The owner gets a pointer into a copy of the new text; cchTextMax counts the terminator,
        // so "abc" gives 4.
        info.pszText = edited.data();
        info.cchTextMax = static_cast<int>(edited.size() + 1);
        {
            std::lock_guard<std::recursive_mutex> hold(m_link->lock);
            if (!m_link->list)
                return false;
            notify(m_link->list, LVN_ENDLABELEDIT, info);
        }
        // The owner accepts with a nonzero result; otherwise the row keeps its old text and the
        // view is told nothing was set.
        if (!info.result)
            return false;
        // setText also clears column 0's callback bit, so an accepted edit on a callback row
        // becomes a fixed text.
        setText(index.row(), 0, after);
        return true;
    }

    // A short row grows to column + 1 entries: setting column 2 on a row with one text gives
    // three, the middle one empty.
    void setText(int row, int column, const QString& text)
    {
        ListRow& r = rows[static_cast<size_t>(row)];
        if (r.texts.size() <= static_cast<size_t>(column))
            r.texts.resize(static_cast<size_t>(column) + 1);
        r.texts[static_cast<size_t>(column)] = text;
        r.callbacks &= ~(1u << column);
        changed(row, column);
    }

    // A list not on the screen yet draws every row afresh when shown: only a shown one is told.
    void changed(int row, int column)
    {
        if (!m_view || !m_view->isVisible())
            return;
        const QModelIndex at = index(row, column);
        Q_EMIT dataChanged(at, at);
    }

    // Texts and callback bits at or above the new column move up one; the new column starts empty
    // and not a callback.
    void insertColumnAt(int column, const QString& heading, Qt::Alignment alignment)
    {
        beginInsertColumns({}, column, column);
        headings.insert(headings.begin() + column, heading);
        alignments.insert(alignments.begin() + column, alignment);
        for (ListRow& r : rows) {
            // Rows whose texts stop before the column need no shift, as they already read it as
            // empty.
            if (static_cast<size_t>(column) < r.texts.size())
                r.texts.insert(r.texts.begin() + column, QString());
            // For callbacks 0b101 and column 1: low is 0b1, the upper part 0b100 shifted gives
            // 0b1000, result 0b1001, so old column 2 is now column 3.
            const unsigned low = column ? r.callbacks & ((1u << column) - 1) : 0u;
            r.callbacks = low | ((r.callbacks & ~((1u << column) - 1)) << 1);
        }
        endInsertColumns();
    }

    // Renames a column without changing the column count; InsertColumn uses it for the placeholder
    // column.
    void setHeading(int column, const QString& heading, Qt::Alignment alignment)
    {
        headings[static_cast<size_t>(column)] = heading;
        alignments[static_cast<size_t>(column)] = alignment;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }

    void insertRowAt(int row, ListRow r)
    {
        beginInsertRows({}, row, row);
        rows.insert(rows.begin() + row, std::move(r));
        endInsertRows();
    }

    void removeRowAt(int row)
    {
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }

    void clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }

    // Rows in the comparator's order, stable; the selected rows stay selected, the current one
    // current.
    void sortRows(PFNLVCOMPARE compare, LPARAM data)
    {
        // order starts as the original row indexes; stable_sort keeps rows the comparator calls
        // equal in their old order.
        std::vector<int> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        // The comparator receives the two rows' item data and the caller's value; a negative
        // result puts the first row ahead.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return compare(rows[static_cast<size_t>(a)].data, rows[static_cast<size_t>(b)].data,
                           data) < 0;
        });
        // While quiet, selection changes the view reports during the re-layout are not sent as
        // LVN_ITEMCHANGED.
        quiet = true;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<ListRow> sorted;
        sorted.reserve(rows.size());
        // placeOf maps an old row to its new place: order {2,0,1} gives placeOf {1,2,0}, so old
        // row 0 moves to row 1.
        std::vector<int> placeOf(rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            placeOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
            sorted.push_back(std::move(rows[static_cast<size_t>(order[i])]));
        }
        rows = std::move(sorted);
        // The persistent indexes (selection and current row) still carry old row numbers here and
        // are moved through placeOf, so the same items stay selected.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& at : before)
            after.push_back(index(placeOf[static_cast<size_t>(at.row())], at.column()));
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        quiet = false;
    }

private:
    std::shared_ptr<ListLink> m_link;
    QWidget* m_view;
    mutable QIcon m_icon;
};

// Null when there is no widget or it is not a QTreeView, which every method treats as failure.
QTreeView* viewOf(QWidget* w)
{
    return qobject_cast<QTreeView*>(w);
}

// The cast relies on createView having given the view a ListModel.
ListModel* modelOf(QWidget* w)
{
    QTreeView* view = viewOf(w);
    return view ? static_cast<ListModel*>(view->model()) : nullptr;
}

// A null model counts as an invalid row; since a model implies its view, later methods use the
// view after this check alone.
bool validRow(const ListModel* model, int row)
{
    return model && row >= 0 && static_cast<size_t>(row) < model->rows.size();
}

// Sorted ascending so GetNextItem can stop at the first row after its start.
std::vector<int> selectedRowsOf(QTreeView* view)
{
    std::vector<int> out;
    for (const QModelIndex& at : view->selectionModel()->selectedRows())
        out.push_back(at.row());
    std::sort(out.begin(), out.end());
    return out;
}

// The rows whose selection a change touched, in row order.
std::vector<int> rowsOf(const QItemSelection& selection)
{
    std::vector<int> out;
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            out.push_back(row);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

// Template columns read "heading:width"; "Name:100" gives heading "Name" and width 150, and a
// column with no colon keeps the whole string as heading.
QWidget* CListCtrl::createView(const ControlTemplate& c, QWidget* container)
{
    auto* view = new QTreeView(container);
    m_link = std::make_shared<ListLink>();
    m_link->list = this;
    auto* model = new ListModel(m_link, view);
    // Options are matched as substrings of the template's option text.
    model->editLabels = c.options.find("editlabels") != std::string::npos;
    for (const std::string& column : c.columns) {
        size_t colon = column.rfind(':');
        model->headings.push_back(toQ(column.substr(0, colon)));
        model->alignments.push_back(Qt::AlignLeft);
    }
    // A list without template columns starts with one unnamed column, which the first
    // InsertColumn takes over.
    if (model->headings.empty()) {
        model->headings.emplace_back();
        model->alignments.push_back(Qt::AlignLeft);
    }
    // The model is set before connecting selection signals, since setting a model gives the view a
    // new selection model.
    view->setModel(model);
    // No root decoration or expansion and whole-row selection make the tree look like a flat list.
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    bool single = c.options.find("single") != std::string::npos;
    view->setSelectionMode(single ? QAbstractItemView::SingleSelection
                                  : QAbstractItemView::ExtendedSelection);
    // Editing starts from a click on a selected row or the edit key, and only in an editable list.
    view->setEditTriggers(model->editLabels ? QAbstractItemView::SelectedClicked |
                                                  QAbstractItemView::EditKeyPressed
                                            : QAbstractItemView::NoEditTriggers);
    for (size_t i = 0; i < c.columns.size(); ++i) {
        size_t colon = c.columns[i].rfind(':');
        if (colon != std::string::npos)
            view->setColumnWidth(static_cast<int>(i), std::atoi(c.columns[i].c_str() + colon + 1) * 3 / 2);
    }
    view->header()->setSectionsClickable(true);
    // One LVN_ITEMCHANGED per touched row with old and new selection state; a row in both sets
    // counts as selected, and rows no longer present are skipped.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [this, model](const QItemSelection& selected,
                                   const QItemSelection& deselected) {
                         if (model->quiet)
                             return;
                         std::vector<int> on = rowsOf(selected);
                         std::vector<int> off = rowsOf(deselected);
                         std::vector<int> rows;
                         std::set_union(on.begin(), on.end(), off.begin(), off.end(),
                                        std::back_inserter(rows));
                         for (int row : rows) {
                             if (!validRow(model, row))
                                 continue;
                             const bool is = std::binary_search(on.begin(), on.end(), row);
                             NMLISTVIEW info;
                             info.iItem = row;
                             info.uOldState = is ? 0 : LVIS_SELECTED;
                             info.uNewState = is ? LVIS_SELECTED : 0;
                             info.lParam = model->rows[static_cast<size_t>(row)].data;
                             notify(this, LVN_ITEMCHANGED, info);
                         }
                     });
    // Builds one handler per code; a click outside any row gives iItem -1 and lParam 0.
    auto rowNotify = [this, model](int code) {
        return [this, model, code](const QModelIndex& at) {
            NMLISTVIEW info;
            info.iItem = at.isValid() ? at.row() : -1;
            info.iSubItem = at.column();
            info.lParam = validRow(model, at.row()) ? model->rows[static_cast<size_t>(at.row())].data
                                                    : 0;
            notify(this, code, info);
        };
    };
    QObject::connect(view, &QTreeView::clicked, view, rowNotify(NM_CLICK));
    QObject::connect(view, &QTreeView::doubleClicked, view, rowNotify(NM_DBLCLK));
    // Header clicks go through userColumnClick, so real and scripted clicks send the same
    // LVN_COLUMNCLICK.
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view,
                     [this](int column) { userColumnClick(column); });
    return view;
}

// The pointer is cleared under the lock, so it does not change while a text request holds it;
// afterwards the model answers callback cells with empty text and sends nothing.
CListCtrl::~CListCtrl()
{
    if (m_link) {
        std::lock_guard<std::recursive_mutex> hold(m_link->lock);
        m_link->list = nullptr;
    }
}

// LVCFMT_RIGHT and LVCFMT_CENTER map to right and centred alignment, any other format to left.
int CListCtrl::InsertColumn(int column, const char* heading, int format, int width)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!view || !model || column < 0)
        return -1;
    const int count = model->columnCount();
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    // The first insert at column 0 renames the unnamed placeholder instead of adding a column; an
    // insert at any other index keeps the placeholder as column 0.
    const bool fresh = count == 1 && model->headings[0].isEmpty() && column == 0;
    if (fresh) {
        model->setHeading(0, toQ(heading), align);
    } else {
        // An index past the end appends: column 9 with 2 columns becomes 2.
        column = std::min(column, count);
        model->insertColumnAt(column, toQ(heading), align);
    }
    // A negative width leaves the view's default width.
    if (width >= 0)
        view->setColumnWidth(column, width);
    return column;
}

int CListCtrl::InsertItem(int index, const char* text, int image)
{
    ListModel* model = modelOf(m_widget);
    if (!model)
        return -1;
    // The index is clamped: -5 becomes 0, and 99 with 3 rows becomes 3, appending.
    index = std::clamp(index, 0, model->rowCount());
    ListRow row;
    row.image = image;
    // LPSTR_TEXTCALLBACK is recognised by pointer; it sets bit 0, so column 0 is asked of the
    // owner.
    if (text == LPSTR_TEXTCALLBACK)
        row.callbacks = 1;
    else
        row.texts.push_back(toQ(text));
    model->insertRowAt(index, std::move(row));
    return index;
}

// Sub-items above 30 are refused because the callback mask covers columns 0 to 30 only.
BOOL CListCtrl::SetItemText(int row, int subItem, const char* text)
{
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row) || subItem < 0 || subItem >= std::max(model->columnCount(), 1) ||
        subItem > 30)
        return FALSE;
    if (text == LPSTR_TEXTCALLBACK) {
        // The text is asked for when the cell is shown, not now.
        ListRow& r = model->rows[static_cast<size_t>(row)];
        r.callbacks |= 1u << subItem;
        // The stored text is dropped while the column is a callback, since text() does not read it
        // then.
        if (static_cast<size_t>(subItem) < r.texts.size())
            r.texts[static_cast<size_t>(subItem)].clear();
        // changed is used instead of setText, which would clear the callback bit just set.
        model->changed(row, subItem);
    } else {
        model->setText(row, subItem, toQ(text));
    }
    return TRUE;
}

// A callback column is asked of the owner now, through the same path the view uses.
std::string CListCtrl::GetItemTextUtf8(int row, int subItem) const
{
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row) || subItem < 0 || subItem >= model->columnCount())
        return {};
    return fromQ(model->text(row, subItem));
}

// Only stored; sorts and later notifications carry the new value, and nothing is redrawn.
BOOL CListCtrl::SetItemData(int row, DWORD_PTR data)
{
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return FALSE;
    model->rows[static_cast<size_t>(row)].data = static_cast<LPARAM>(data);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int row) const
{
    ListModel* model = modelOf(m_widget);
    return validRow(model, row) ? static_cast<DWORD_PTR>(model->rows[static_cast<size_t>(row)].data)
                                : 0;
}

int CListCtrl::GetItemCount() const
{
    ListModel* model = modelOf(m_widget);
    return model ? model->rowCount() : 0;
}

int CListCtrl::columnCount() const
{
    ListModel* model = modelOf(m_widget);
    return model ? model->columnCount() : 0;
}

BOOL CListCtrl::DeleteItem(int row)
{
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return FALSE;
    // The row's selection goes with it; no remaining row changed its state.
    model->quiet = true;
    model->removeRowAt(row);
    model->quiet = false;
    return TRUE;
}

// The reset drops the selection as well, without LVN_ITEMCHANGED.
BOOL CListCtrl::DeleteAllItems()
{
    ListModel* model = modelOf(m_widget);
    if (!model)
        return FALSE;
    model->quiet = true;
    model->clear();
    model->quiet = false;
    return TRUE;
}

// A start of -1 searches from row 0. With LVNI_SELECTED and selected rows {1,4}, start 1 gives 4;
// adding LVNI_FOCUSED returns only the current row, if selected and after start. Without either
// flag the next row is returned.
int CListCtrl::GetNextItem(int start, UINT flags) const
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!view || !model)
        return -1;
    const int current = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    if (flags & LVNI_SELECTED) {
        for (int row : selectedRowsOf(view)) {
            if (row > start && (!(flags & LVNI_FOCUSED) || row == current))
                return row;
        }
        return -1;
    }
    if (flags & LVNI_FOCUSED)
        return current > start ? current : -1;
    return start + 1 < model->rowCount() ? start + 1 : -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    QTreeView* view = viewOf(m_widget);
    return view ? static_cast<UINT>(view->selectionModel()->selectedRows().size()) : 0u;
}

// A selection change here reaches selectionChanged and so sends LVN_ITEMCHANGED; LVIS_FOCUSED in
// the mask without it in state leaves the current row as it is.
BOOL CListCtrl::SetItemState(int row, UINT state, UINT mask)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return FALSE;
    const QModelIndex at = model->index(row, 0);
    if (mask & LVIS_FOCUSED && state & LVIS_FOCUSED)
        view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    if (mask & LVIS_SELECTED)
        view->selectionModel()->select(at, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select
                                                                    : QItemSelectionModel::Deselect) |
                                               QItemSelectionModel::Rows);
    return TRUE;
}

// Only the selected and focused bits are computed, then limited to the mask.
UINT CListCtrl::GetItemState(int row, UINT mask) const
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return 0;
    UINT state = (view->selectionModel()->isRowSelected(row, {}) ? LVIS_SELECTED : 0u) |
                 (view->currentIndex().isValid() && view->currentIndex().row() == row ? LVIS_FOCUSED
                                                                                      : 0u);
    return state & mask;
}

// A null comparator is refused without touching the rows.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!view || !model || !compare)
        return FALSE;
    model->sortRows(compare, static_cast<LPARAM>(data));
    return TRUE;
}

// Icons are counted, not drawn: the index an added one gets in its image list.
static int addImage(QTreeView* view, const char* imageList)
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
    QTreeView* view = viewOf(m_widget);
    return view ? view->property(large ? "xnLargeIcons" : "xnIcons").toInt() : 0;
}

// Scrolls the row's first cell into view; the second argument is ignored.
BOOL CListCtrl::EnsureVisible(int row, BOOL)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return FALSE;
    view->scrollTo(model->index(row, 0));
    return TRUE;
}

// Opens the editor on column 0; its commit goes through setData and the owner's LVN_ENDLABELEDIT.
void CListCtrl::EditLabel(int row)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (validRow(model, row) && model->editLabels)
        view->edit(model->index(row, 0));
}

// Acts like a user's click: selects only this row, which reports LVN_ITEMCHANGED, then sends
// NM_CLICK with the row's item data.
void CListCtrl::userSelect(int row)
{
    ListModel* model = modelOf(m_widget);
    if (!validRow(model, row))
        return;
    selectOnly(row);
    NMLISTVIEW info;
    info.iItem = row;
    info.lParam = model->rows[static_cast<size_t>(row)].data;
    notify(this, NM_CLICK, info);
}

void CListCtrl::userEditLabel(int row, const std::string& text)
{
    ListModel* model = modelOf(m_widget);
    // The editor commits its text to the model, which asks the owner.
    if (validRow(model, row) && model->editLabels)
        model->setData(model->index(row, 0), toQ(text), Qt::EditRole);
}

// Only iSubItem is filled in for LVN_COLUMNCLICK.
void CListCtrl::userColumnClick(int column)
{
    NMLISTVIEW info;
    info.iSubItem = column;
    notify(this, LVN_COLUMNCLICK, info);
}

// -1 for empty space below the rows or when there is no view.
int CListCtrl::rowAt(const QPoint& point) const
{
    QTreeView* view = viewOf(m_widget);
    const QModelIndex at = view ? view->indexAt(point) : QModelIndex();
    return at.isValid() ? at.row() : -1;
}

// The rectangle of the row's first cell; an empty QRect for a row not present.
QRect CListCtrl::rowRect(int row) const
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    return validRow(model, row) ? view->visualRect(model->index(row, 0)) : QRect();
}

bool CListCtrl::isRowSelected(int row) const
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    return validRow(model, row) && view->selectionModel()->isRowSelected(row, {});
}

// ClearAndSelect with Rows deselects every other row and makes this one current.
void CListCtrl::selectOnly(int row)
{
    QTreeView* view = viewOf(m_widget);
    ListModel* model = modelOf(m_widget);
    if (validRow(model, row))
        view->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
}
