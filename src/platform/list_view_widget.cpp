/*
 * Keeps a report list's rows, shows them through a QTreeView and reports changes as notification
 * structs. Calls from the program alter the rows, and the view follows through model signals or
 * pushSelectionToView. User changes come back through the selection model's signals and reach the
 * rows by applyState, which keeps m_selectedCount right and raises LVN_ITEMCHANGED. Two flags
 * steer this: m_syncing silences the echo while rows are pushed to the view, and m_batching,
 * between setRedraw(false) and setRedraw(true), holds one model reset open so that edits need no
 * signals of their own.
 */
#include "platform/list_view_widget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <algorithm>

#include "platform/image_list_data.h"

namespace zelk {
namespace {

Qt::Alignment alignmentOf(int format) {
    // The low two bits hold the justification; other format flags must not disturb the choice, so
    // they are masked off.
    switch (format & 3) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A merge sort that stays in bounds whatever the comparison answers: the row comparison
// treats a row without a record as equal to every other, which is no strict weak order.
template <typename T, typename Less>
void mergeSort(std::vector<T>& items, Less less) {
    std::vector<T> buffer(items.size());
    // Sorted runs double in length with each pass. With 5 items the widths are 1, 2 and 4; in the
    // last pass the run at 4 is merged into the first four, with mid = 4 and hi = 5.
    for (std::size_t width = 1; width < items.size(); width *= 2) {
        for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, items.size());
            std::size_t hi = std::min(lo + 2 * width, items.size());
            std::size_t a = lo, b = mid, out = lo;
            // The right item goes first only when it is strictly less, so equal items keep their
            // order.
            while (a < mid && b < hi)
                buffer[out++] = less(items[b], items[a]) ? items[b++] : items[a++];
            while (a < mid) buffer[out++] = items[a++];
            while (b < hi) buffer[out++] = items[b++];
        }
        // The merged pass becomes the input of the next one, and after the last pass the result is
        // already in items.
        items.swap(buffer);
    }
}

}  // namespace

ListViewModel::~ListViewModel() {
    for (Row* row : rows) delete row;
}

int ListViewModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children: this keeps the tree view flat.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int ListViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    // The view may ask about rows that a batch has already dropped: check every index.
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size()) ||
        index.column() >= static_cast<int>(columns.size()))
        return {};
    const Row& row = *rows[static_cast<std::size_t>(index.row())];
    auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            // A row stores texts only as far as they were set, so a cell beyond them reads as
            // empty.
            return column < row.texts.size() ? row.texts[column] : QString();
        case Qt::DecorationRole:
            // Icons belong to the first column. An image of -1, or one past the end of the list,
            // shows none.
            if (column == 0 && images && row.image >= 0 &&
                row.image < static_cast<int>(images->icons.size()))
                return images->icons[static_cast<std::size_t>(row.image)];
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignmentOf(columns[column].format));
        default:
            return {};
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns.size()))
        return {};
    if (role == Qt::DisplayRole) return columns[static_cast<std::size_t>(section)].heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignmentOf(columns[static_cast<std::size_t>(section)].format));
    return {};
}

ListViewWidget::ListViewWidget(int id, std::uint32_t style, QWidget* parent)
    : QTreeView(parent), m_id(id), m_style(style) {
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Clicks on a heading must not reorder the rows by themselves; they go out as LVN_COLUMNCLICK,
    // and sorting happens through sortItems.
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode((style & style::LvsSingleSel) ? SingleSelection : ExtendedSelection);
    setIconSize(QSize(16, 16));
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    if (!(style & style::Border)) setFrameShape(QFrame::NoFrame);
    if (style & style::LvsShowSelAlways) {
        // The selection stays as visible as it is while the list has the focus.
        QPalette p = palette();
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(p);
    }
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        NMLISTVIEW nm;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = column;
        raise(nm.hdr);
    });
    // The selection model is created by setModel, so these connections have to come after it and
    // would be lost if another model were set.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListViewWidget::onViewSelectionChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ListViewWidget::onViewCurrentChanged);
}

void ListViewWidget::raise(NMHDR& header) {
    // The control id is filled in here, so callers set only the code and their own fields. Without
    // a receiver the notification is dropped.
    header.idFrom = static_cast<UINT_PTR>(m_id);
    if (m_notify) m_notify(header);
}

void ListViewWidget::itemChanged(int index, UINT changed, UINT oldState, UINT newState) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = index;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    // The row is looked up at the time of the report, so lParam carries its current item data, or
    // 0 when the index is out of range.
    nm.lParam = valid(index) ? m_model.rows[static_cast<std::size_t>(index)]->data : 0;
    raise(nm.hdr);
}

int ListViewWidget::insertColumn(int column, const QString& heading, int format, int width) {
    if (column < 0) return -1;
    // A position past the end appends: with 3 columns, 10 becomes 3, and that is the value
    // returned.
    column = std::min(column, static_cast<int>(m_model.columns.size()));
    if (!m_batching) m_model.beginResetModel();
    m_model.columns.insert(m_model.columns.begin() + column, {heading, format});
    for (auto* row : m_model.rows) {
        // Column 0 always holds the item's own text; later ones shift right.
        if (column > 0 && static_cast<std::size_t>(column) <= row->texts.size())
            row->texts.insert(row->texts.begin() + column, QString());
    }
    if (!m_batching) {
        m_model.endResetModel();
        // The reset cleared the view's selection, so it is rebuilt from the states in the rows.
        pushSelectionToView();
    }
    if (width >= 0) header()->resizeSection(column, width);
    return column;
}

int ListViewWidget::insertItem(int index, const QString& text, int image) {
    if (index < 0) return -1;
    auto* row = new ListViewModel::Row;
    row->texts.push_back(text);
    row->image = image;
    auto& rows = m_model.rows;
    int position;
    // In a sorted list the given index is only checked for being negative; callers must use the
    // returned position. The binary search relies on the rows already being in this order: "APPLE"
    // goes to 1 among "apple", "Pear".
    if (m_style & style::LvsSortAscending) {
        // After the rows of equal text, ignoring case.
        auto at = std::upper_bound(rows.begin(), rows.end(), text,
                                   [](const QString& t, const ListViewModel::Row* r) {
                                       return t.compare(r->texts[0], Qt::CaseInsensitive) < 0;
                                   });
        position = static_cast<int>(at - rows.begin());
    } else {
        position = std::min(index, itemCount());
    }
    if (!m_batching) m_model.beginInsertRows({}, position, position);
    rows.insert(rows.begin() + position, row);
    if (!m_batching) m_model.endInsertRows();
    return position;
}

bool ListViewWidget::setItemText(int index, int subItem, const QString& text) {
    // Subitem 0 is accepted even before there are columns, because it is the item's own text.
    if (!valid(index) || subItem < 0 ||
        (subItem > 0 && subItem >= static_cast<int>(m_model.columns.size())))
        return false;
    auto& texts = m_model.rows[static_cast<std::size_t>(index)]->texts;
    if (static_cast<std::size_t>(subItem) >= texts.size())
        texts.resize(static_cast<std::size_t>(subItem) + 1);
    texts[static_cast<std::size_t>(subItem)] = text;
    if (!m_batching) {
        QModelIndex at = m_model.index(index, subItem);
        emit m_model.dataChanged(at, at);
    }
    return true;
}

QString ListViewWidget::itemText(int index, int subItem) const {
    if (!valid(index) || subItem < 0) return {};
    const auto& texts = m_model.rows[static_cast<std::size_t>(index)]->texts;
    return static_cast<std::size_t>(subItem) < texts.size()
               ? texts[static_cast<std::size_t>(subItem)]
               : QString();
}

bool ListViewWidget::setItemData(int index, LPARAM data) {
    if (!valid(index)) return false;
    ListViewModel::Row& row = *m_model.rows[static_cast<std::size_t>(index)];
    // Stored before the report, so the notification already carries the new value. The row is not
    // touched afterwards, as a handler may delete it.
    row.data = data;
    // A change of the row like any other: the dialog hears of it.
    itemChanged(index, LVIF_PARAM, row.state, row.state);
    return true;
}

LPARAM ListViewWidget::itemData(int index) const {
    return valid(index) ? m_model.rows[static_cast<std::size_t>(index)]->data : 0;
}

// Both program and user changes of state pass through here. The index must be valid. An unchanged
// state returns early without a notification, which also keeps repeated view signals quiet.
bool ListViewWidget::applyState(int index, UINT newState) {
    ListViewModel::Row& row = *m_model.rows[static_cast<std::size_t>(index)];
    UINT oldState = row.state;
    if (oldState == newState) return false;
    row.state = newState;
    // The count is settled before the notification, so a handler that asks for selectedCount gets
    // the new number.
    if ((oldState & LVIS_SELECTED) != (newState & LVIS_SELECTED))
        m_selectedCount += (newState & LVIS_SELECTED) ? 1 : -1;
    itemChanged(index, LVIF_STATE, oldState, newState);
    return true;
}

bool ListViewWidget::setItemState(int index, UINT state, UINT mask) {
    // Only these two bits are kept in the rows. Bits outside the mask keep their old value:
    // clearing LVIS_SELECTED alone on a selected and focused row leaves it focused.
    mask &= LVIS_SELECTED | LVIS_FOCUSED;
    if (index == -1) {
        for (int i = 0; i < itemCount(); ++i) {
            UINT old = m_model.rows[static_cast<std::size_t>(i)]->state;
            applyState(i, (old & ~mask) | (state & mask));
        }
        if (!m_batching) pushSelectionToView();
        return true;
    }
    if (!valid(index)) return false;
    UINT newState = (m_model.rows[static_cast<std::size_t>(index)]->state & ~mask) | (state & mask);
    // One selected and one focused row at most: the others let go first, as users see it.
    UINT exclusive = 0;
    if ((newState & LVIS_SELECTED) && (m_style & style::LvsSingleSel)) exclusive |= LVIS_SELECTED;
    if (newState & LVIS_FOCUSED) exclusive |= LVIS_FOCUSED;
    if (exclusive) {
        for (int i = 0; i < itemCount(); ++i) {
            if (i == index) continue;
            UINT old = m_model.rows[static_cast<std::size_t>(i)]->state;
            if (old & exclusive) applyState(i, old & ~exclusive);
        }
    }
    // A handler of the notifications above may have removed rows.
    if (valid(index)) {
        // The state is read again, since a handler may have changed it while the other rows let
        // go.
        UINT current = m_model.rows[static_cast<std::size_t>(index)]->state;
        applyState(index, (current & ~mask) | (state & mask));
    }
    // The view is brought in line once, after the notifications, from whatever the rows hold by
    // then.
    if (!m_batching) pushSelectionToView();
    return true;
}

UINT ListViewWidget::itemState(int index, UINT mask) const {
    return valid(index) ? m_model.rows[static_cast<std::size_t>(index)]->state & mask : 0;
}

// The search begins after start, so -1 begins at row 0 and passing the last result finds the next
// match. With both flags a row must have both states; with neither, the next row matches whatever
// its state.
int ListViewWidget::nextItem(int start, int flags) const {
    UINT wanted = 0;
    if (flags & LVNI_SELECTED) wanted |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED) wanted |= LVIS_FOCUSED;
    // Asked on every row change while a list is rebuilt: answer at once when nothing can match.
    if (wanted == LVIS_SELECTED && m_selectedCount == 0) return -1;
    for (int i = std::max(start + 1, 0); i < itemCount(); ++i) {
        if ((m_model.rows[static_cast<std::size_t>(i)]->state & wanted) == wanted) return i;
    }
    return -1;
}

bool ListViewWidget::deleteItem(int index) {
    if (!valid(index)) return false;
    if (!m_batching) m_model.beginRemoveRows({}, index, index);
    ListViewModel::Row* row = m_model.rows[static_cast<std::size_t>(index)];
    // The state is read after beginRemoveRows, because the selection model can report the row as
    // deselected during that call and applyState then lowers the count. Only a selection still in
    // the row is taken off here, as happens in a batch.
    if (row->state & LVIS_SELECTED) --m_selectedCount;
    m_model.rows.erase(m_model.rows.begin() + index);
    delete row;
    if (!m_batching) m_model.endRemoveRows();
    return true;
}

void ListViewWidget::deleteAllItems() {
    if (!m_batching) m_model.beginResetModel();
    // The rows go without passing through applyState, so the count is set to zero by hand.
    for (auto* row : m_model.rows) delete row;
    m_model.rows.clear();
    m_selectedCount = 0;
    if (!m_batching) m_model.endResetModel();
}

void ListViewWidget::sortItems(PFNLVCOMPARE compare, LPARAM sortData) {
    if (!compare) return;
    if (!m_batching) emit m_model.layoutAboutToBeChanged();
    // The callback gets the item data of two rows, not their indexes, and sortData unchanged. Rows
    // it calls equal stay in their former order.
    mergeSort(m_model.rows, [&](const ListViewModel::Row* a, const ListViewModel::Row* b) {
        return compare(a->data, b->data, sortData) < 0;
    });
    if (!m_batching) {
        emit m_model.layoutChanged();
        // States move with their rows, but the view's indexes are not remapped, so the selection
        // is set again at the new positions.
        pushSelectionToView();
    }
}

void ListViewWidget::setImages(std::shared_ptr<CImageList::Data> images) {
    // A null list removes the icons but keeps the last icon size.
    if (images) setIconSize(QSize(images->cx, images->cy));
    m_model.images = std::move(images);
    viewport()->update();
}

void ListViewWidget::setRedraw(bool redraw) {
    // Repeated calls with the same value do nothing, so calls do not nest: a single
    // setRedraw(true) ends the batch and its model reset.
    if (!redraw && !m_batching) {
        m_batching = true;
        setUpdatesEnabled(false);
        m_model.beginResetModel();
    } else if (redraw && m_batching) {
        m_batching = false;
        m_model.endResetModel();
        pushSelectionToView();
        // Painting resumes last, when rows and selection already agree.
        setUpdatesEnabled(true);
    }
}

bool ListViewWidget::ensureVisible(int index) {
    if (!valid(index)) return false;
    // In a batch the view is in the middle of a reset, so a valid index gets true without any
    // scrolling.
    if (!m_batching) scrollTo(m_model.index(index, 0));
    return true;
}

void ListViewWidget::pushSelectionToView() {
    // The selection signals caused below would otherwise come back as if the user had made the
    // changes.
    m_syncing = true;
    QItemSelection selection;
    int focused = -1;
    // Selections span whole rows; the minimum of 1 keeps the last column from becoming -1 in a
    // list without columns.
    int columns = std::max(1, static_cast<int>(m_model.columns.size()));
    for (int i = 0; i < itemCount(); ++i) {
        UINT state = m_model.rows[static_cast<std::size_t>(i)]->state;
        if (state & LVIS_SELECTED)
            selection.select(m_model.index(i, 0), m_model.index(i, columns - 1));
        if ((state & LVIS_FOCUSED) && focused < 0) focused = i;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without disturbing the selection just set.
    selectionModel()->setCurrentIndex(focused >= 0 ? m_model.index(focused, 0) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void ListViewWidget::onViewSelectionChanged(const QItemSelection& selected,
                                            const QItemSelection& deselected) {
    if (m_syncing || m_batching) return;
    // The user's doing: the rows follow, deselected first.
    for (const QItemSelectionRange& range : deselected) {
        for (int i = range.top(); i <= range.bottom(); ++i) {
            // A range may cover only some columns, so a row lets go only if the view no longer has
            // it selected. The index is checked again for each row, since a handler may have
            // removed some.
            if (valid(i) && !selectionModel()->isRowSelected(i, {}))
                applyState(i, m_model.rows[static_cast<std::size_t>(i)]->state & ~LVIS_SELECTED);
        }
    }
    for (const QItemSelectionRange& range : selected) {
        for (int i = range.top(); i <= range.bottom(); ++i) {
            if (valid(i))
                applyState(i, m_model.rows[static_cast<std::size_t>(i)]->state | LVIS_SELECTED);
        }
    }
}

void ListViewWidget::onViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (m_syncing || m_batching) return;
    // Moving between cells of one row is no change of focus. When there is no new current index
    // its row is -1, so the previous row still loses the focus.
    if (previous.isValid() && valid(previous.row()) && previous.row() != current.row())
        applyState(previous.row(),
                   m_model.rows[static_cast<std::size_t>(previous.row())]->state & ~LVIS_FOCUSED);
    if (current.isValid() && valid(current.row()))
        applyState(current.row(),
                   m_model.rows[static_cast<std::size_t>(current.row())]->state | LVIS_FOCUSED);
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier and counts as plain; with Ctrl, Shift or Alt the
    // key goes to the tree view.
    bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The list takes Enter itself; the dialog's OK does not run.
        NMHDR nm;
        nm.code = NM_RETURN;
        raise(nm);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListViewWidget::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    NMHDR nm;
    nm.code = NM_SETFOCUS;
    raise(nm);
}

void ListViewWidget::mousePressEvent(QMouseEvent* event) {
    // A click below the rows lets go of the selection, as users of report lists expect.
    if (!indexAt(event->position().toPoint()).isValid() && m_selectedCount > 0) {
        // The rows let go first, each with its notification, and the view follows, so the base
        // class finds nothing left to deselect. The focused row stays focused.
        for (int i = 0; i < itemCount(); ++i) {
            UINT state = m_model.rows[static_cast<std::size_t>(i)]->state;
            if (state & LVIS_SELECTED) applyState(i, state & ~LVIS_SELECTED);
        }
        pushSelectionToView();
    }
    QTreeView::mousePressEvent(event);
}

void ListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    QModelIndex hit = indexAt(event->position().toPoint());
    NMITEMACTIVATE nm;
    nm.hdr.code = NM_DBLCLK;
    // A double click beside the rows is reported too, with item -1, for which itemData gives 0.
    nm.iItem = hit.isValid() ? hit.row() : -1;
    nm.iSubItem = hit.isValid() ? hit.column() : 0;
    nm.ptAction = {event->position().toPoint().x(), event->position().toPoint().y()};
    nm.lParam = itemData(nm.iItem);
    raise(nm.hdr);
}

}  // namespace zelk
