#include "ui/device_filter_model.h"

#include <QTimer>
#include <algorithm>
#include <string_view>

#include "export/device_fields.h"
#include "export/device_text.h"
#include "registry/device_ordering.h"
#include "ui/after_next_paint.h"
#include "ui/device_table_model.h"

namespace zelk {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Writes text in lower case and a NUL at out; returns the end.
char* putLowerAscii(char* out, std::string_view text) {
    for (const char c : text) *out++ = lowerAscii(c);
    *out++ = '\0';
    return out;
}

// UTF-8 text in lower case and a NUL appended to keys: ASCII by hand, anything else
// through QString as the needle goes.
void appendLower(std::string& keys, std::string_view text) {
    const std::size_t at = keys.size();
    keys.resize(at + text.size());
    bool ascii = true;
    for (std::size_t i = 0; i < text.size() && ascii; ++i) {
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
        keys[at + i] = lowerAscii(text[i]);
    }
    if (!ascii) {
        keys.resize(at);
        keys += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
                    .toLower()
                    .toStdString();
    }
}

// One row's key, written by hand into a buffer of the largest size a row can need (the name
// aside): at 50,000 rows an append per character cost the first keystroke more than all
// its searching.
void appendRowKey(std::string& keys, const DeviceRecord& device, std::string_view label,
                  const QString* adapter, std::uint32_t& plainMac) {
    char row[2 * kIpv4TextSize + 2 * kMacTextSize + 64];
    FieldTextBuffer buffer, macBuffer;
    char* out = putLowerAscii(row, recordText(device, DeviceField::Ip, buffer));
    const std::string_view mac = recordText(device, DeviceField::Mac, macBuffer);
    out = putLowerAscii(out, mac);
    keys.append(row, static_cast<std::size_t>(out - row));
    // The name as the row shows it (the visible form of export/device_text.h), so that what
    // the row shows is what finds it; printable ASCII is its own visible form.
    const std::string_view name = recordText(device, DeviceField::Name, buffer);
    bool plain = true;
    for (const char c : name) plain = plain && c >= 0x20 && c < 0x7F && c != '\\';
    appendLower(keys, plain ? name : std::string_view(visibleText(toValidUtf8(name))));
    keys += '\0';
    out = putLowerAscii(row, recordText(device, DeviceField::Product, buffer));
    keys.append(row, static_cast<std::size_t>(out - row));
    // The adapter's text rides behind the label as a column of its own.
    appendLower(keys, label);
    if (adapter) {
        keys += '\0';
        keys += adapter->toLower().toStdString();
    }
    keys += '\0';
    plainMac = static_cast<std::uint32_t>(keys.size());
    out = row;
    for (const char c : mac)
        if (c != ':') *out++ = lowerAscii(c);
    keys.append(row, static_cast<std::size_t>(out - row));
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
        const auto forget = [this] {
            forgetKeys();
            if (!m_keysWanted) return;
            // Before the paint they would hold up the new rows (a pass's 50,000).
            if (m_afterRowsPainted)
                m_afterRowsPainted->arm();
            else
                prepareKeysSoon();
        };
        connect(m_source, &QAbstractItemModel::modelAboutToBeReset, this, forget);
        connect(m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeInserted, this, forget);
        connect(m_source, &QAbstractItemModel::columnsAboutToBeRemoved, this, forget);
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
    const int index = m_source->deviceIndexAt(sourceRow);
    if (index < 0 || static_cast<std::size_t>(index) >= m_keys.size()) return true;  // placeholder
    const RowKey& key = m_keys[static_cast<std::size_t>(index)];
    const std::string_view text(m_keyText);
    if (text.substr(key.start, key.plainMac - key.start).find(m_needleUtf8) != std::string::npos)
        return true;
    return !m_needleHasColon &&
           text.substr(key.plainMac, key.end - key.plainMac).find(m_needleUtf8) !=
               std::string::npos;
}

void DeviceFilterModel::buildKeys() const {
    m_keysBuilt = true;
    // In the devices' own order, not the rows': the records are then read one after the
    // other instead of across the whole list, which at 50,000 rows was most of the time.
    const std::vector<DeviceRecord>& devices = m_source->devices();
    m_keys.assign(devices.size(), RowKey{});
    m_keyText.clear();
    m_keyText.reserve(devices.size() * 96);
    for (std::size_t index = 0; index < devices.size(); ++index) {
        // The texts the rows show (DeviceTableModel), formatted straight from the record.
        RowKey& key = m_keys[index];
        key.start = static_cast<std::uint32_t>(m_keyText.size());
        const RowAnnotations* annotations = m_source->annotations();
        const std::string_view label =
            annotations ? annotations->labelText(devices[index]) : std::string_view();
        if (m_source->adapterColumnShown()) {
            const QString adapter = DeviceTableModel::adapterText(devices[index]);
            appendRowKey(m_keyText, devices[index], label, &adapter, key.plainMac);
        } else {
            appendRowKey(m_keyText, devices[index], label, nullptr, key.plainMac);
        }
        key.end = static_cast<std::uint32_t>(m_keyText.size());
    }
}

void DeviceFilterModel::setKeysWanted(bool wanted) {
    m_keysWanted = wanted;
    if (wanted) prepareKeysSoon();
}

void DeviceFilterModel::setRowsPaintedIn(QWidget* widget) {
    delete m_afterRowsPainted;
    m_afterRowsPainted = new AfterNextPaint(widget, std::chrono::milliseconds(500), this);
    connect(m_afterRowsPainted, &AfterNextPaint::painted, this, [this] {
        if (m_keysWanted) prepareKeysSoon();
    });
}

void DeviceFilterModel::prepareKeysSoon() {
    if (m_keysPending) return;
    m_keysPending = true;
    // Once the new rows are shown: the first keystroke then only searches.
    QTimer::singleShot(0, this, [this] {
        m_keysPending = false;
        if (!m_keysBuilt && m_source && !m_source->devices().empty()) buildKeys();
    });
}

void DeviceFilterModel::forgetKeys() {
    m_keys.clear();
    m_keyText.clear();
    m_keysBuilt = false;
}

}  // namespace zelk
