#include "ui/device_filter_model.h"

#include "registry/device_ordering.h"
#include "ui/device_table_model.h"

namespace zelk {
namespace {

// The texts the rows show (DeviceTableModel), formatted straight from the record: the
// first keystroke makes every row's key, and this is several times faster than asking the
// model for each cell.
DeviceFilterModel::RowKey rowKeyOf(const DeviceRecord& device, bool withAdapter) {
    char ip[kIpv4TextSize], mac[kMacTextSize];
    const char* model = modelName(device);
    DeviceFilterModel::RowKey key;
    const QString macText = QString::fromLatin1(formatMac(device.mac, mac)).toLower();
    key.columns.reserve(64);
    key.columns += QLatin1String(formatIpv4(device.ip, ip));
    key.columns += QChar(0);
    key.columns += macText;
    key.columns += QChar(0);
    key.columns +=
        QString::fromUtf8(device.name, qstrnlen(device.name, sizeof device.name)).toLower();
    key.columns += QChar(0);
    key.columns += QString::fromLatin1(model ? model : "").toLower();
    key.columns += QChar(0);
    if (withAdapter) {
        key.columns += DeviceTableModel::adapterText(device).toLower();
        key.columns += QChar(0);
    }
    key.plainMac = macText;
    key.plainMac.remove(QLatin1Char(':'));
    return key;
}

}  // namespace

DeviceFilterModel::DeviceFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    // The proxy never sorts: the source's order is the window's.
    setDynamicSortFilter(false);
}

void DeviceFilterModel::setSourceModel(QAbstractItemModel* source) {
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = qobject_cast<DeviceTableModel*>(source);
    forgetKeys();
    // Connected before the base class connects its own handlers, so the keys are
    // forgotten before it filters the changed rows again.
    if (m_source) {
        const auto forget = [this] { forgetKeys(); };
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, forget);
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this, forget);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
        connect(m_source, &QAbstractItemModel::rowsAboutToBeMoved, this, forget);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeInserted, this, forget);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeRemoved, this, forget);
        connect(m_source, &QAbstractItemModel::dataChanged, this, forget);
    }
    QSortFilterProxyModel::setSourceModel(m_source);
}

void DeviceFilterModel::setFilterText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    QString needle = text.trimmed().toLower();
    needle.remove(QChar(0));
    if (needle == m_needle) return;
    m_needle = needle;
    m_needleHasColon = needle.contains(QLatin1Char(':'));
    // One relayout of the view, rather than a removal signal for each run of hidden rows.
    invalidate();
}

const DeviceRecord* DeviceFilterModel::deviceAt(int row) const {
    if (!m_source || row < 0 || row >= rowCount()) return nullptr;
    return m_source->deviceAt(mapToSource(index(row, 0)).row());
}

int DeviceFilterModel::rowOfSourceRow(int sourceRow) const {
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount()) return -1;
    const QModelIndex shown = mapFromSource(m_source->index(sourceRow, 0));
    return shown.isValid() ? shown.row() : -1;
}

bool DeviceFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid() || m_needle.isEmpty()) return true;
    const RowKey* key = keyOf(sourceRow);
    if (!key) return true;  // the placeholder row
    if (key->columns.contains(m_needle)) return true;
    return !m_needleHasColon && key->plainMac.contains(m_needle);
}

const DeviceFilterModel::RowKey* DeviceFilterModel::keyOf(int sourceRow) const {
    if (!m_source) return nullptr;
    if (!m_keysBuilt) {
        m_keysBuilt = true;
        const int rows = m_source->rowCount();
        m_keys.assign(static_cast<std::size_t>(rows), RowKey{});
        for (int row = 0; row < rows; ++row) {
            const DeviceRecord* device = m_source->deviceAt(row);
            if (device)
                m_keys[static_cast<std::size_t>(row)] =
                    rowKeyOf(*device, m_source->adapterColumnShown());
        }
    }
    if (sourceRow < 0 || static_cast<std::size_t>(sourceRow) >= m_keys.size()) return nullptr;
    const RowKey& key = m_keys[static_cast<std::size_t>(sourceRow)];
    return key.columns.isEmpty() ? nullptr : &key;
}

void DeviceFilterModel::forgetKeys() {
    m_keys.clear();
    m_keysBuilt = false;
}

}  // namespace zelk
