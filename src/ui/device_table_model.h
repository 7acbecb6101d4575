// The main window's rows: the devices one discovery pass found (a snapshot the device list
// never writes into again), in the order of the sort column, or one placeholder row
// ("Searching...", "No devices found."). No row can lead to a record the list has replaced
// or freed, and nothing here takes g_deviceLock.
//
// Threads: UI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/device_record.h"
#include "registry/device_list.h"
#include "registry/device_ordering.h"
#include "ui/ui_images.h"

namespace zelk {

// What a row shows beyond the device's record: the user's label, the live view's marks
// (ui/live_view_marks.h) and the note. The window gives one; without it those columns are
// empty and every row answers.
class RowAnnotations {
  public:
    virtual ~RowAnnotations() = default;
    virtual QString label(const DeviceRecord& device) const = 0;
    // The same as UTF-8, valid until the annotations change: for making many rows' keys.
    virtual std::string_view labelText(const DeviceRecord& device) const = 0;
    virtual QString seen(const DeviceRecord& device) const = 0;
    virtual QString toolTip(const DeviceRecord& device) const = 0;
    // A device that did not answer the last search is listed greyed.
    virtual bool answering(const DeviceRecord& device) const = 0;
    // A new or changed device is in bold, so that it stands out whatever columns show.
    virtual bool marked(const DeviceRecord& device) const = 0;
};

// After the four columns of the record: the user's label and the live view's mark.
// Last, shown while more than one adapter is in use: the adapter each device answered on.
enum AnnotationColumn : int { ColumnLabel = 4, ColumnSeen = 5, ColumnAdapter = 6 };

class DeviceTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum class Placeholder { None, Searching, NothingFound };
    using Devices = DeviceSnapshot;

    explicit DeviceTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts by compareDevices for the column (the label and the mark by their text, then
    // by MAC); descending is the ascending order reversed.
    void sort(int column, Qt::SortOrder order) override;
    // The label is edited in place: the edit becomes labelEdited, and the row shows it once
    // the annotations do.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void setAnnotations(const RowAnnotations* annotations) { m_annotations = annotations; }
    const RowAnnotations* annotations() const { return m_annotations; }
    static constexpr int kAdapterColumn = ColumnAdapter;
    void setAdapterColumnShown(bool shown);
    bool adapterColumnShown() const { return m_adapterColumn; }
    // The adapter cell's text: the interface's name, or "answered on A and B".
    static QString adapterText(const DeviceRecord& device);
    // The annotations changed (a label, a note): every row is drawn again.
    void annotationsChanged();
    // While a search runs the rows stay, in italics (new and changed ones also in bold).
    void setRefreshing(bool refreshing);
    bool refreshing() const { return m_refreshing; }

    void showPlaceholder(Placeholder placeholder);
    // Replaces every row by these devices, sorted by the current column and order (rows
    // that are in that order already are not sorted again). startsWith, when given, says
    // that devices begins with a copy of its records (the rows greyed follow them): when
    // those were last given to prepareDevices, only the rest is sorted here.
    void showDevices(Devices devices, const Devices& startsWith = nullptr);
    // Starts sorting these devices by the current column on a thread of its own, for a
    // showDevices of the same devices soon after (a pass's end, while the window compares
    // the pass with the one before): that call then only takes the result. Changes nothing
    // that is shown.
    void prepareDevices(Devices devices);

    Placeholder placeholder() const { return m_placeholder; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The devices shown, in the order they were found (not the rows' order).
    const std::vector<DeviceRecord>& devices() const;
    // The same, shared: null while a placeholder shows.
    const Devices& sharedDevices() const { return m_devices; }
    // The device a row shows; null for a placeholder row or a row that does not exist.
    const DeviceRecord* deviceAt(int row) const;
    // Its place in devices(); -1 for a placeholder row or a row that does not exist.
    int deviceIndexAt(int row) const;
    // The picture in a row's first column; none for a row that does not exist.
    std::optional<RowImage> imageAt(int row) const;
    // The row showing the device with this MAC address, or -1.
    int rowOf(const MacAddress& mac) const;

    // The headings' default widths in pixels at 96 dots per inch.
    // The longest text a column usually shows (a full address); the window's first widths
    // are made from it in the window's font.
    static QString longestUsualText(int column);

  signals:
    void labelEdited(const zelk::MacAddress& mac, const QString& text);

  private:
    struct Prepared {
        Devices devices;
        int column = 0;
        Qt::SortOrder order = Qt::AscendingOrder;
        std::vector<DeviceSortKey> keys;
        std::vector<std::uint32_t> rows;
    };
    static Prepared prepare(Prepared prepared);
    // The prepared order of the first records, the rest's sorted here and merged with it.
    void mergeRest(Prepared prepared);
    void sortRows();
    void sortByAnnotation(int wanted);
    const QIcon& icon(RowImage image) const;

    std::array<QIcon, 5> m_icons;  // by RowImage
    Placeholder m_placeholder = Placeholder::Searching;
    Devices m_devices;
    std::vector<DeviceSortKey> m_keys;   // by index into *m_devices
    std::vector<std::uint32_t> m_order;  // row -> index into *m_devices
    std::future<Prepared> m_prepared;    // prepareDevices' work, until showDevices takes it
    int m_sortColumn = ColumnAddress;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    const RowAnnotations* m_annotations = nullptr;
    bool m_refreshing = false;
    bool m_adapterColumn = false;
};

}  // namespace zelk
