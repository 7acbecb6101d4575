// The main window's rows as the filter field leaves them: a device row stays when its IP
// address, MAC address, name, product or label contains the filter text, ignoring case; the MAC
// address matches with its colons or, for a text without colons, without them
// ("025a00" finds 02:5A:00:...). The placeholder row ("Searching...", "No devices found.")
// always stays, so that its text is never hidden. The rows keep the source's order: the
// window sorts the DeviceTableModel itself (compareDevices), never this proxy.
//
// Threads: UI thread only.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace zelk {

class AfterNextPaint;
class DeviceTableModel;
struct DeviceRecord;

class DeviceFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit DeviceFilterModel(QObject* parent = nullptr);

    // The source must be a DeviceTableModel (or null).
    void setSourceModel(QAbstractItemModel* source) override;
    void setFilterText(const QString& text);
    QString filterText() const { return m_text; }
    bool isFiltering() const { return !m_needle.isEmpty(); }

    // Whether the rows' keys are wanted soon (the filter field has the keyboard): they are
    // then made once the window is idle, and again after each change of the rows.
    void setKeysWanted(bool wanted);
    // The widget that paints the rows: keys wanted again after the rows change are made
    // once it has painted them, never before.
    void setRowsPaintedIn(QWidget* widget);

    // The device a row of this model shows; null for a placeholder row or none.
    const DeviceRecord* deviceAt(int row) const;
    // The row of this model that shows the source's row, or -1 when the filter hides it.
    int rowOfSourceRow(int sourceRow) const;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    // A device row's texts in lower case as UTF-8, made once per set of rows into one
    // buffer, as soon as the window is idle after the rows changed: typing then costs a
    // search per row, no formatting and no allocation.
    struct RowKey {
        std::uint32_t start = 0;     // IP, MAC, name and product, each followed by a NUL
        std::uint32_t plainMac = 0;  // then the MAC address without colons
        std::uint32_t end = 0;
    };
    void buildKeys() const;
    void forgetKeys();
    void prepareKeysSoon();

    DeviceTableModel* m_source = nullptr;
    QString m_text;
    QString m_needle;  // the text trimmed and in lower case
    std::string m_needleUtf8;
    bool m_needleHasColon = false;
    mutable std::string m_keyText;
    mutable std::vector<RowKey> m_keys;  // by place in the devices; empty until first asked
    mutable bool m_keysBuilt = false;
    bool m_keysPending = false;
    bool m_keysWanted = false;
    AfterNextPaint* m_afterRowsPainted = nullptr;
};

}  // namespace zelk
