#include "ui/device_table_model.h"

#include <QCoreApplication>
#include <algorithm>
#include <numeric>

#include "net/adapter_set.h"
#include "ui/ui_images.h"

namespace zelk {
namespace {

struct Column {
    const char* heading;
    int width;  // pixels at 96 dots per inch
};
constexpr Column kColumns[] = {
    {QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "IP Address"), 150},
    {QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "MAC Address"), 130},
    {QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Name"), 150},
    {QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Product"), 201},
    {QT_TRANSLATE_NOOP("zelk::DeviceTableModel", "Adapter"), 130},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

const std::vector<DeviceRecord>& noDevices() {
    static const std::vector<DeviceRecord> none;
    return none;
}

QString cellText(const DeviceRecord& device, int column) {
    char text[kMacTextSize > kIpv4TextSize ? kMacTextSize : kIpv4TextSize];
    switch (column) {
        case ColumnAddress:
            return QString::fromLatin1(formatIpv4(device.ip, text));
        case ColumnMac:
            return QString::fromLatin1(formatMac(device.mac, text));
        case ColumnName:
            // The record's text is NUL-terminated within its array; a device's bytes that
            // are not UTF-8 show as replacement characters.
            return QString::fromUtf8(device.name, qstrnlen(device.name, sizeof device.name));
        case ColumnModel: {
            const char* model = modelName(device);
            return model ? QString::fromLatin1(model) : QString();
        }
        case DeviceTableModel::kAdapterColumn:
            return DeviceTableModel::adapterText(device);
    }
    return {};
}

}  // namespace

DeviceTableModel::DeviceTableModel(QObject* parent) : QAbstractTableModel(parent) {
    for (RowImage image : {RowImage::Device, RowImage::NoAddress, RowImage::Searching,
                           RowImage::NothingFound, RowImage::Conflict})
        m_icons[static_cast<std::size_t>(image)] = rowIcon(image);
}

const QIcon& DeviceTableModel::icon(RowImage image) const {
    return m_icons[static_cast<std::size_t>(image)];
}

int DeviceTableModel::defaultColumnWidth(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].width : 0;
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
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
    if (names.size() < 2) return names.value(0);
    const QString last = names.takeLast();
    return tr("answered on %1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

void DeviceTableModel::setAdapterColumnShown(bool shown) {
    if (shown == m_adapterColumn) return;
    if (shown) {
        beginInsertColumns({}, kAdapterColumn, kAdapterColumn);
        m_adapterColumn = true;
        endInsertColumns();
    } else {
        if (m_sortColumn == kAdapterColumn) sort(ColumnAddress, Qt::AscendingOrder);
        beginRemoveColumns({}, kAdapterColumn, kAdapterColumn);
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
    if (role == Qt::ToolTipRole) {
        const DeviceRecord* device = deviceAt(index.row());
        return device && device->conflictingReply ? tr("two devices answered for this MAC")
                                                  : QVariant();
    }
    if (role != Qt::DisplayRole) return {};
    if (m_placeholder != Placeholder::None) {
        if (column != 0) return {};
        return m_placeholder == Placeholder::Searching ? tr("Searching...")
                                                       : tr("No devices found.");
    }
    const DeviceRecord* device = deviceAt(index.row());
    return device ? cellText(*device, column) : QVariant();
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
    const DeviceRecord& device = *deviceAt(row);
    if (device.conflictingReply) return RowImage::Conflict;
    return device.ip == 0 ? RowImage::NoAddress : RowImage::Device;
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return tr(kColumns[section].heading);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void DeviceTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows();
    endResetModel();
}

void DeviceTableModel::showPlaceholder(Placeholder placeholder) {
    beginResetModel();
    m_placeholder = placeholder;
    m_devices.reset();
    m_keys.clear();
    m_order.clear();
    endResetModel();
}

void DeviceTableModel::showDevices(Devices devices) {
    beginResetModel();
    m_placeholder = Placeholder::None;
    m_devices = std::move(devices);
    const std::size_t count = m_devices ? m_devices->size() : 0;
    m_keys = m_devices ? makeSortKeys(*m_devices) : std::vector<DeviceSortKey>{};
    // A pass that found the same devices keeps their places in the list: the rows' order
    // so far is then only checked.
    if (m_order.size() != count) {
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), 0u);
    }
    sortRows();
    endResetModel();
}

void DeviceTableModel::sortRows() {
    if (!m_devices) return;
    if (m_sortColumn == kAdapterColumn) {
        // By the adapter's text, then as by MAC, which is unique: a total order again, and
        // the reversed comparison gives exactly the reversed rows.
        const std::vector<DeviceRecord>& devices = *m_devices;
        const int wanted = m_sortOrder == Qt::AscendingOrder ? -1 : 1;
        std::vector<QString> texts(devices.size());
        for (std::size_t i = 0; i < devices.size(); ++i) texts[i] = adapterText(devices[i]);
        std::sort(m_order.begin(), m_order.end(), [&](auto a, auto b) {
            const auto ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
            int order = QString::compare(texts[ia], texts[ib], Qt::CaseInsensitive);
            order = order < 0   ? -1
                    : order > 0 ? 1
                                : compareDevices(&devices[ia], &devices[ib], ColumnMac);
            return order == wanted;
        });
        return;
    }
    sortDeviceOrder(*m_devices, m_keys, m_order, m_sortColumn, m_sortOrder != Qt::AscendingOrder);
}

const std::vector<DeviceRecord>& DeviceTableModel::devices() const {
    return m_devices ? *m_devices : noDevices();
}

const DeviceRecord* DeviceTableModel::deviceAt(int row) const {
    if (m_placeholder != Placeholder::None || !m_devices || row < 0 ||
        row >= static_cast<int>(m_order.size()))
        return nullptr;
    return &(*m_devices)[m_order[static_cast<std::size_t>(row)]];
}

int DeviceTableModel::rowOf(const MacAddress& mac) const {
    if (m_placeholder != Placeholder::None || !m_devices) return -1;
    const std::uint64_t wanted = macNumber(mac);
    for (std::size_t row = 0; row < m_order.size(); ++row)
        if (m_keys[m_order[row]].mac == wanted) return static_cast<int>(row);
    return -1;
}

}  // namespace zelk
