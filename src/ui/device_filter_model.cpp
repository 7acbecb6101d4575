#include "ui/device_filter_model.h"

#include <algorithm>
#include <string_view>

#include "registry/device_ordering.h"
#include "ui/device_table_model.h"

namespace zelk {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void appendLowerAscii(std::string& out, const char* text) {
    for (; *text != '\0'; ++text) out += lowerAscii(*text);
}

// The name as the row shows it (UTF-8 made valid, replacement characters for the rest),
// in lower case: ASCII by hand, anything else through QString as the needle goes.
void appendLowerName(std::string& out, const DeviceRecord& device) {
    const std::size_t length = qstrnlen(device.name, sizeof device.name);
    const bool ascii = std::all_of(device.name, device.name + length,
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        for (std::size_t i = 0; i < length; ++i) out += lowerAscii(device.name[i]);
        return;
    }
    out += QString::fromUtf8(device.name, static_cast<qsizetype>(length)).toLower().toStdString();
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
    m_needleUtf8 = needle.toStdString();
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
    if (sourceParent.isValid() || m_needle.isEmpty() || !m_source) return true;
    if (!m_keysBuilt) buildKeys();
    if (sourceRow < 0 || static_cast<std::size_t>(sourceRow) >= m_keys.size()) return true;
    const RowKey& key = m_keys[static_cast<std::size_t>(sourceRow)];
    if (key.end == key.start) return true;  // the placeholder row
    const std::string_view text(m_keyText);
    if (text.substr(key.start, key.plainMac - key.start).find(m_needleUtf8) != std::string::npos)
        return true;
    return !m_needleHasColon &&
           text.substr(key.plainMac, key.end - key.plainMac).find(m_needleUtf8) !=
               std::string::npos;
}

void DeviceFilterModel::buildKeys() const {
    m_keysBuilt = true;
    const int rows = m_source->rowCount();
    m_keys.assign(static_cast<std::size_t>(rows), RowKey{});
    m_keyText.clear();
    m_keyText.reserve(static_cast<std::size_t>(rows) * 80);
    for (int row = 0; row < rows; ++row) {
        const DeviceRecord* device = m_source->deviceAt(row);
        if (!device) continue;
        // The texts the rows show (DeviceTableModel), formatted straight from the record.
        char ip[kIpv4TextSize], mac[kMacTextSize];
        RowKey& key = m_keys[static_cast<std::size_t>(row)];
        key.start = static_cast<std::uint32_t>(m_keyText.size());
        appendLowerAscii(m_keyText, formatIpv4(device->ip, ip));
        m_keyText += '\0';
        appendLowerAscii(m_keyText, formatMac(device->mac, mac));
        m_keyText += '\0';
        appendLowerName(m_keyText, *device);
        m_keyText += '\0';
        const char* model = modelName(*device);
        appendLowerAscii(m_keyText, model ? model : "");
        m_keyText += '\0';
        key.plainMac = static_cast<std::uint32_t>(m_keyText.size());
        for (const char* c = mac; *c != '\0'; ++c)
            if (*c != ':') m_keyText += lowerAscii(*c);
        key.end = static_cast<std::uint32_t>(m_keyText.size());
    }
}

void DeviceFilterModel::forgetKeys() {
    m_keys.clear();
    m_keyText.clear();
    m_keysBuilt = false;
}

}  // namespace zelk
