/*
 * Presents one snapshot of devices to a table view, sorting a list of indexes rather than the
 * records themselves. m_devices holds the snapshot, m_keys runs parallel to it, and m_order maps a
 * row to an index into both. showDevices and showPlaceholder replace the three together inside a
 * model reset, so a view does not read them half changed. prepareDevices may sort ahead on another
 * thread, and showDevices uses that result if the snapshot, column and order still match. Labels
 * and marks are not stored here but asked of the annotations whenever data needs them.
 */
#include "ui/device_table_model.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <span>

#include "export/device_fields.h"
#include "export/device_text.h"
#include "net/adapter_set.h"
#include "ui/ui_images.h"

namespace zelk {
namespace {

struct Column {
    DeviceField field;
    const char* longestUsualText;  // what the column is at first wide enough to show whole
};
// Indexed by column number, so the entries must follow the enumerators: Label at 4, Seen at 5,
// Adapter at 6. The adapter has to stay last, because columnCount hides it by counting one column
// less.
constexpr Column kColumns[] = {
    {DeviceField::Ip, "255.255.255.255"},      {DeviceField::Mac, "DD:DD:DD:DD:DD:DD"},
    {DeviceField::Name, "Conference room 12"}, {DeviceField::Product, "Zelk Solo Plant Link"},
    {DeviceField::Label, "Rack 3, shelf 2"},   {DeviceField::Seen, "last seen 2026-12-25 23:59"},
    {DeviceField::Adapter, "zelkadapter0"},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Lets devices() return a reference even when there is no snapshot; the static outlives every such
// call.
const std::vector<DeviceRecord>& noDevices() {
    static const std::vector<DeviceRecord> none;
    return none;
}

QString cellText(const DeviceRecord& device, int column, const RowAnnotations* annotations) {
    // The view recordText returns may lie in this buffer, so the text is copied into a QString
    // before the function returns.
    FieldTextBuffer buffer;
    switch (column) {
        case ColumnAddress:
        case ColumnMac:
        case ColumnModel: {
            const std::string_view text = recordText(device, kColumns[column].field, buffer);
            return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        }
        case ColumnName:
            // A device's bytes that are not UTF-8 show as replacement characters, and what
            // would act (controls, bidirectional controls, zero-width characters) as
            // visible escapes.
            return QString::fromStdString(
                visibleText(toValidUtf8(recordText(device, DeviceField::Name, buffer))));
        case ColumnLabel:
            return annotations ? annotations->label(device) : QString();
        case ColumnSeen:
            return annotations ? annotations->seen(device) : QString();
        case ColumnAdapter:
            return DeviceTableModel::adapterText(device);
    }
    return {};
}

}  // namespace

DeviceTableModel::DeviceTableModel(QObject* parent) : QAbstractTableModel(parent) {
    // m_icons is indexed by the enumerator's value and has five places, so a new RowImage needs
    // both a larger array and an entry in this list.
    for (RowImage image : {RowImage::Device, RowImage::NoAddress, RowImage::Searching,
                           RowImage::NothingFound, RowImage::Conflict})
        m_icons[static_cast<std::size_t>(image)] = rowIcon(image);
}

const QIcon& DeviceTableModel::icon(RowImage image) const {
    return m_icons[static_cast<std::size_t>(image)];
}

QString DeviceTableModel::longestUsualText(int column) {
    return column >= 0 && column < kColumnCount
               ? QString::fromLatin1(kColumns[column].longestUsualText)
               : QString();
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a table's cells have none.
    if (parent.isValid()) return 0;
    // The placeholder counts as a row although m_order is empty then, so a row number below
    // rowCount() does not by itself mean there is a device.
    if (m_placeholder != Placeholder::None) return 1;
    return static_cast<int>(m_order.size());
}

int DeviceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount - (m_adapterColumn ? 0 : 1);
}

QString DeviceTableModel::adapterText(const DeviceRecord& device) {
    QStringList names;
    for (const std::string& name : searchAdapterNames(device.answeredOn))
        names << QString::fromLocal8Bit(name.c_str());
    // value(0) gives an empty string for an empty list, so a device with no adapter name gets an
    // empty cell. With names a, b and c the text below becomes "answered on a, b and c".
    if (names.size() < 2) return names.value(0);
    const QString last = names.takeLast();
    // Both texts go into one arg() call, which replaces the markers in a single pass; a "%2"
    // inside an interface name is left as it is.
    return tr("answered on %1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

void DeviceTableModel::setAdapterColumnShown(bool shown) {
    if (shown == m_adapterColumn) return;
    if (shown) {
        beginInsertColumns({}, ColumnAdapter, ColumnAdapter);
        m_adapterColumn = true;
        endInsertColumns();
    } else {
        // Sorting moves to the address before the column goes, or m_sortColumn would name a column
        // that sort() itself rejects. This sort is a complete model reset, so it has to end before
        // beginRemoveColumns.
        if (m_sortColumn == ColumnAdapter) sort(ColumnAddress, Qt::AscendingOrder);
        beginRemoveColumns({}, ColumnAdapter, ColumnAdapter);
        m_adapterColumn = false;
        endRemoveColumns();
    }
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    if (role == Qt::DecorationRole) {
        const std::optional<RowImage> image = column == 0 ? imageAt(index.row()) : std::nullopt;
        return image ? QVariant(icon(*image)) : QVariant();
    }
    if (role == Qt::FontRole) {
        const DeviceRecord* device = deviceAt(index.row());
        const bool bold = device && m_annotations && m_annotations->marked(*device);
        // No value leaves the view's own font in use; the QFont below is made only for rows that
        // need bold or while refreshing.
        if (!bold && !m_refreshing) return {};
        QFont font;
        font.setItalic(m_refreshing && device);
        font.setBold(bold);
        return font;
    }
    if (role == Qt::ForegroundRole || role == Qt::ToolTipRole || role == Qt::EditRole) {
        const DeviceRecord* device = deviceAt(index.row());
        if (!device) return {};
        if (role == Qt::ToolTipRole) {
            QStringList lines;
            if (device->conflictingReply) lines << tr("two devices answered for this MAC");
            if (m_annotations) lines << m_annotations->toolTip(*device);
            // Empty lines are dropped so that a device without a note gets no tooltip at all
            // instead of a blank one.
            lines.removeAll(QString());
            return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
        }
        if (!m_annotations) return {};
        if (role == Qt::EditRole)
            return column == ColumnLabel ? m_annotations->label(*device) : QVariant();
        // No value means the view's normal text colour; only a device that did not answer gets the
        // palette's disabled colour.
        if (m_annotations->answering(*device)) return {};
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role != Qt::DisplayRole) return {};
    if (m_placeholder != Placeholder::None) {
        if (column != 0) return {};
        return m_placeholder == Placeholder::Searching ? tr("Searching...")
                                                       : tr("No devices found.");
    }
    const DeviceRecord* device = deviceAt(index.row());
    return device ? cellText(*device, column, m_annotations) : QVariant();
}

Qt::ItemFlags DeviceTableModel::flags(const QModelIndex& index) const {
    // A placeholder row is no device: nothing to select or act on.
    if (index.isValid() && m_placeholder != Placeholder::None) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // An invalid index has column -1 and so keeps the base class's flags. Without annotations
    // there is nowhere for a label to come from, so the cell is not editable.
    if (index.column() == ColumnLabel && deviceAt(index.row()) && m_annotations)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DeviceTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const DeviceRecord* device = deviceAt(index.row());
    if (role != Qt::EditRole || index.column() != ColumnLabel || !device) return false;
    // The model keeps no copy of the label: true means the edit was handed on, and no dataChanged
    // is sent from here.
    emit labelEdited(device->mac, value.toString());
    return true;
}

void DeviceTableModel::annotationsChanged() {
    // With no rows the last index would be row -1, which is not a valid range for dataChanged. The
    // signal names no roles, which means all of them; the rows keep their present order, even when
    // sorted by label.
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DeviceTableModel::setRefreshing(bool refreshing) {
    if (refreshing == m_refreshing) return;
    m_refreshing = refreshing;
    // Refreshing affects nothing but the font, so views are told to ask for that role alone.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

std::optional<RowImage> DeviceTableModel::imageAt(int row) const {
    if (row < 0 || row >= rowCount()) return std::nullopt;
    switch (m_placeholder) {
        case Placeholder::Searching:
            return RowImage::Searching;
        case Placeholder::NothingFound:
            return RowImage::NothingFound;
        case Placeholder::None:
            break;
    }
    // deviceAt cannot return null here: the row is in range and no placeholder shows, so the row
    // comes from m_order. A conflict is tested first and therefore hides a missing address.
    const DeviceRecord& device = *deviceAt(row);
    if (device.conflictingReply) return RowImage::Conflict;
    return device.ip == 0 ? RowImage::NoAddress : RowImage::Device;
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Checking against columnCount() rather than kColumnCount keeps a hidden adapter column
    // without a heading.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return tr(namesOf(kColumns[section].field).windowHeading);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void DeviceTableModel::sort(int column, Qt::SortOrder order) {
    // A view may pass -1 for "no sort column"; the present order is then kept.
    if (column < 0 || column >= columnCount()) return;
    // A reset invalidates persistent indexes and makes views drop their selection, so whoever
    // wants to keep a selection has to find its rows again, for example with rowOf.
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    endResetModel();
}

// Drops this model's share of the snapshot, so pointers from deviceAt must not be kept across this
// call. Work started by prepareDevices is left alone and can still serve the next showDevices.
void DeviceTableModel::showPlaceholder(Placeholder placeholder) {
    beginResetModel();
    m_refreshing = false;
    m_placeholder = placeholder;
    m_devices.reset();
    m_keys.clear();
    m_order.clear();
    endResetModel();
}

void DeviceTableModel::showDevices(Devices devices, const Devices& startsWith) {
    beginResetModel();
    m_refreshing = false;
    m_placeholder = Placeholder::None;
    // get() waits if the sort is still running and leaves m_prepared invalid, so a prepared result
    // is looked at once and then used or dropped.
    Prepared prepared = m_prepared.valid() ? m_prepared.get() : Prepared{};
    // The user may have chosen another column or direction since prepareDevices, and rows sorted
    // for the old one would be wrong.
    const bool sameOrder = prepared.column == m_sortColumn && prepared.order == m_sortOrder;
    if (devices && prepared.devices == devices && sameOrder) {
        m_devices = std::move(devices);
        m_keys = std::move(prepared.keys);
        m_order = std::move(prepared.rows);
        endResetModel();
        return;
    }
    // prepared.devices is not null here, so its equality with startsWith also proves startsWith is
    // not null. The size test keeps mergeRest's subspan and subtraction in range.
    if (devices && prepared.devices && prepared.devices == startsWith && sameOrder &&
        startsWith->size() <= devices->size()) {
        m_devices = std::move(devices);
        mergeRest(std::move(prepared));
        endResetModel();
        return;
    }
    m_devices = std::move(devices);
    const std::size_t count = m_devices ? m_devices->size() : 0;
    m_keys = m_devices ? makeSortKeys(*m_devices) : std::vector<DeviceSortKey>{};
    // A pass that found the same devices keeps their places in the list: the rows' order
    // so far is then only checked.
    if (m_order.size() != count) {
        // m_order holds each index below its size once, so with an equal count it still fits the
        // new snapshot, whichever devices that holds. With another count it is rebuilt as 0, 1, 2
        // and so on.
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), 0u);
    }
    sortRows();
    endResetModel();
}

// Needs m_devices set to the longer snapshot already. With 3 prepared records and 5 in all, first
// is 3, rest starts as {3, 4}, and after sorting it is merged with the prepared rows into an
// m_order of 5.
void DeviceTableModel::mergeRest(Prepared prepared) {
    const std::vector<DeviceRecord>& devices = *m_devices;
    const std::size_t first = prepared.devices->size();
    m_keys = std::move(prepared.keys);
    const std::vector<DeviceSortKey> restKeys =
        makeSortKeys(std::span<const DeviceRecord>(devices).subspan(first));
    // The new keys must be appended before the sort below, because rest holds indexes into the
    // whole snapshot and m_keys is read with them.
    m_keys.insert(m_keys.end(), restKeys.begin(), restKeys.end());
    std::vector<std::uint32_t> rest(devices.size() - first);
    std::iota(rest.begin(), rest.end(), static_cast<std::uint32_t>(first));
    const bool descending = m_sortOrder != Qt::AscendingOrder;
    sortDeviceOrder(devices, m_keys, rest, m_sortColumn, descending);
    // The same order as a sort of all rows: every chain ends in the unique MAC.
    const int wanted = descending ? 1 : -1;
    // std::merge writes through the iterator without growing the vector, and both its inputs must
    // already be sorted by the same rule.
    m_order.resize(devices.size());
    std::merge(prepared.rows.begin(), prepared.rows.end(), rest.begin(), rest.end(),
               m_order.begin(), [&](std::uint32_t x, std::uint32_t y) {
                   return compareSorted(m_keys[x], devices[x], m_keys[y], devices[y],
                                        m_sortColumn) == wanted;
               });
}

void DeviceTableModel::prepareDevices(Devices devices) {
    // The label's and the mark's order come from the annotations, which are this thread's.
    if (!devices || m_sortColumn >= ColumnLabel) return;
    // Without this wait the new sort would start beside the old one, and the assignment below
    // would then block until the old one ended.
    if (m_prepared.valid()) m_prepared.wait();
    Prepared work{std::move(devices), m_sortColumn, m_sortOrder, {}, {}};
    // The rows are copied, as the UI thread may reorder m_order while the other thread works.
    // Starting from the current order suits a pass that found the same devices.
    if (m_order.size() == work.devices->size()) work.rows = m_order;
    // prepare is static and owns its argument, so it shares no member with the UI thread; the
    // snapshot it holds keeps the records alive.
    m_prepared = std::async(std::launch::async, &DeviceTableModel::prepare, std::move(work));
}

DeviceTableModel::Prepared DeviceTableModel::prepare(Prepared prepared) {
    const std::vector<DeviceRecord>& devices = *prepared.devices;
    prepared.keys = makeSortKeys(devices);
    if (prepared.rows.size() != devices.size()) {
        prepared.rows.resize(devices.size());
        std::iota(prepared.rows.begin(), prepared.rows.end(), 0u);
    }
    sortDeviceOrder(devices, prepared.keys, prepared.rows, prepared.column,
                    prepared.order != Qt::AscendingOrder);
    return prepared;
}

void DeviceTableModel::sortRows() {
    if (!m_devices) return;
    if (m_sortColumn >= ColumnLabel) {
        sortByAnnotation(m_sortOrder == Qt::AscendingOrder ? -1 : 1);
        return;
    }
    sortDeviceOrder(*m_devices, m_keys, m_order, m_sortColumn, m_sortOrder != Qt::AscendingOrder);
}

// Each row's text made once, then compared locale-aware; ties (an empty label is the
// common case) in the MAC's order, so the order is total and descending is its reverse.
void DeviceTableModel::sortByAnnotation(int wanted) {
    const std::vector<DeviceRecord>& devices = *m_devices;
    // Indexed by device, not by row, so the texts stay in place while m_order is being permuted.
    std::vector<QString> texts(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
        texts[i] = cellText(devices[i], m_sortColumn, m_annotations);
    std::sort(m_order.begin(), m_order.end(), [&](std::uint32_t ia, std::uint32_t ib) {
        int order = QString::localeAwareCompare(texts[ia], texts[ib]);
        if (order == 0) {
            const std::uint64_t a = macNumber(devices[ia].mac), b = macNumber(devices[ib].mac);
            order = a < b ? -1 : a > b ? 1 : 0;
        }
        // localeAwareCompare may return any negative or positive number, so it is reduced to -1 or
        // 1 first. Descending has wanted 1: for "Rack 2" against "Rack 1" the result is 1, and
        // "Rack 2" goes first. Equal elements give 0, which matches neither direction, as
        // std::sort requires.
        return (order < 0 ? -1 : order > 0 ? 1 : 0) == wanted;
    });
}

const std::vector<DeviceRecord>& DeviceTableModel::devices() const {
    return m_devices ? *m_devices : noDevices();
}

const DeviceRecord* DeviceTableModel::deviceAt(int row) const {
    if (m_placeholder != Placeholder::None || !m_devices || row < 0 ||
        row >= static_cast<int>(m_order.size()))
        return nullptr;
    // The pointer leads into the snapshot and is good only as long as something holds that
    // snapshot.
    return &(*m_devices)[m_order[static_cast<std::size_t>(row)]];
}

int DeviceTableModel::deviceIndexAt(int row) const {
    if (m_placeholder != Placeholder::None || !m_devices || row < 0 ||
        row >= static_cast<int>(m_order.size()))
        return -1;
    // Usable on devices() and unaffected by sorting, unlike the row number.
    return static_cast<int>(m_order[static_cast<std::size_t>(row)]);
}

int DeviceTableModel::rowOf(const MacAddress& mac) const {
    if (m_placeholder != Placeholder::None || !m_devices) return -1;
    const std::uint64_t wanted = macNumber(mac);
    // A linear search through the rows that compares the MAC numbers kept in m_keys, so no record
    // has to be read.
    for (std::size_t row = 0; row < m_order.size(); ++row)
        if (m_keys[m_order[row]].mac == wanted) return static_cast<int>(row);
    return -1;
}

}  // namespace zelk
