// The main window: the devices the last discovery pass found, with Configure..., Set IP
// Address..., Refresh and Help...; a filter field over the rows, copying and saving them, a
// context menu on a row, and the status line with the adapter in use (and a way to change it).
//
// Threads: UI thread only. The engine reaches the window through the DiscoveryBridge's
// queued calls (handleUpdateDiscovery, showPassResult); the window never takes
// g_deviceLock, and Refresh clears the list from a helper thread (DeviceListClearer).
//
// The rows are the window's own copy of a pass's devices. The selected device is the
// record of the selected row in that copy; Configure and Set IP Address hand a copy of it
// to the device actions, which work on it to their end, whatever the rows do meanwhile.
//
// The view shows the rows through the filter (shownRows()): every row number the window
// selects, copies or acts on is one of those, so a row the filter hides is never acted on.
// With several rows selected, the actions act on the current one (the one clicked last).
#pragma once

#include <QMainWindow>
#include <functional>
#include <optional>

#include "net/address_assignment.h"
#include "net/discovery_pass.h"
#include "protocol/device_record.h"
#include "ui/device_filter_model.h"
#include "ui/device_list_file.h"
#include "ui/device_table_model.h"
#include "ui/live_view_marks.h"
#include "ui/status_line.h"

class QCheckBox;
class QLabel;
class QLayout;
class QKeyEvent;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTableView;
class QTimer;

namespace zelk {

class AfterNextPaint;
class AutoRefresh;
class DeviceBookKeeper;
class DeviceListClearer;
struct AdapterChangeFailure;
struct PassResult;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Called when the user closes the window (close box, Ctrl+Q). The program's handler
    // stops the worker and ends the process; without one the window just closes.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    // From the bridge.
    void handleUpdateDiscovery();
    void showPassResult(const PassResult& result);
    // The device list was emptied for a new search (an address change did it).
    void showSearching();
    // While an action on a device runs, Configure... and Set IP Address... are off.
    void setActionsBusy(bool busy);

    // The device of the selected row; null when none or a placeholder row is selected.
    const DeviceRecord* selectedDevice() const;
    const DeviceTableModel& model() const { return *m_model; }
    // The rows as the filter leaves them: the view's model.
    const DeviceFilterModel& shownRows() const { return *m_filter; }
    QTableView* deviceView() const { return m_view; }
    QLineEdit* filterField() const { return m_filterField; }
    StatusLine* statusLine() const { return m_statusLine; }
    // The live view (live_view_marks.h) and the device book behind the Label column.
    const LiveViewMarks& marks() const { return m_marks; }
    DeviceBookKeeper& deviceBook() const { return *m_book; }
    AutoRefresh& autoRefresh() const { return *m_autoRefresh; }
    QCheckBox* rememberedBox() const { return m_rememberedBox; }

    // The user's Refresh: the marks begin afresh with its search.
    void refresh();
    // F2, Edit Label..., Edit Note... on the current row.
    void editLabelOfSelectedDevice();
    void editNoteOfSelectedDevice();
    void showAbout();
    void configureSelectedDevice();
    // With several rows selected: all of them, in the shown order (setIpAddressesRequested).
    void setIpAddressOfSelectedDevice();
    // History...: the change journal; its Undo Change asks the actions for the device listed
    // with that MAC.
    void showHistory();
    // As a click on the column's heading: ascending, or reversed when it is sorted by already.
    void sortByColumn(int column);
    void sortBy(int column, Qt::SortOrder order);
    // Ctrl+C: the selected rows, tab-separated under a heading line.
    void copySelectedRows();
    // Ctrl+S: asks for the file, then saveListTo.
    void saveList();
    // Every listed device in the shown order, whatever the filter hides; a failure is
    // shown in a box. True when the file was written.
    bool saveListTo(const QString& path, DeviceListFormat format);
    // The Choose Adapter dialog at run time; on OK the next search goes out through the
    // choice, and one starts at once.
    void changeAdapter();

    // For tests and the benchmark.
    long rebuildCount() const { return m_rebuildCount; }
    long updatesHandled() const { return m_updatesHandled; }
    bool refreshPending() const { return m_refreshPending; }

  signals:
    // The actions on one device, with the window's copy of its record.
    void configureRequested(const zelk::DeviceRecord& device);
    void setIpAddressRequested(const zelk::DeviceRecord& device);
    void setIpAddressesRequested(const std::vector<zelk::DeviceRecord>& devices);
    void undoRequested(const zelk::DeviceRecord& device, const zelk::AddressSettings& earlier);
    // The rows were replaced by a pass's devices (model().devices()).
    void devicesListed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // main_window_layout.cpp
    void buildWindow();
    QLayout* buildIntroduction(QWidget* central);
    void buildDeviceView(QWidget* central);
    QLayout* buildButtons(QWidget* central);
    void setTabOrders();
    void buildWaitDialog();
    QSize firstSize() const;
    // Every column wide enough for its heading and its longest usual text.
    void sizeColumns();
    int firstColumnWidth(int column) const;
    // A window still at the size the program gave it grows to show every column, as far as
    // the screen has room; one the user (or the remembered state) sized stays as it is.
    void widenToShowColumns();
    void addShortcuts();
    void updateMinimumSize();
    void updateButtons();
    // Selects and shows the row, or clears the selection for -1.
    void selectRow(int row);
    int selectedRow() const;
    void selectFirstRowIfNone();
    void showDevices(const PassResult& result);
    // The work a pass's rows do not wait for, once they are painted.
    void onRowsPainted();
    void startSearch(SearchStart start);
    void startClear();
    // The rows again from the marks and the book, the selection kept by MAC.
    void relist();
    void onBookChanged();
    bool editingLabel() const;
    void showBookProblem(const QString& text);
    void onCleared();
    void onClearCancelled();
    void endRefreshWait();
    void buildFilterField(QWidget* parent);
    void buildStatusLine(QWidget* parent);
    void addListActions();
    // The row's context menu, at a point of the view's viewport.
    void showRowMenu(int row, const QPoint& at);
    // Esc in the filter field; the menu keys on the list. True when the key was taken.
    bool eventFilterKeys(QObject* watched, QKeyEvent* key);
    void copyText(const QString& text);
    void applyFilter(const QString& text);
    void updateStatus();
    void showAdapterChangeFailure(const AdapterChangeFailure& failure);
    void showAdaptersOfPass(const PassResult& result);
    void showAdapterColumn(bool shown);
    // Selected rows in the shown order.
    QList<int> selectedRows() const;
    std::vector<DeviceRecord> listedDevicesInShownOrder() const;

    LiveViewMarks m_marks;
    DeviceBookKeeper* m_book;
    AfterNextPaint* m_afterRowsPainted = nullptr;
    std::vector<DeviceSnapshot> m_rowsBefore;  // the rows shown before, until the new are painted
    AutoRefresh* m_autoRefresh = nullptr;
    QCheckBox* m_rememberedBox = nullptr;
    SearchStart m_nextSearch = SearchStart::ByItself;  // the start of the search under way
    bool m_relistWhenEdited = false;  // rows or the book changed while a label was edited
    DeviceTableModel* m_model;
    DeviceFilterModel* m_filter;
    QTableView* m_view = nullptr;
    QLineEdit* m_filterField = nullptr;
    StatusLine* m_statusLine = nullptr;
    DiscoveryStatus m_status;
    QLabel* m_logo = nullptr;
    QLabel* m_intro = nullptr;
    QPushButton* m_configureButton = nullptr;
    QPushButton* m_setIpButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_historyButton = nullptr;
    QPushButton* m_helpButton = nullptr;
    std::function<void()> m_closeHandler;

    DeviceListClearer* m_clearer;
    QTimer* m_refreshPause;
    QTimer* m_waitNotice;
    QProgressDialog* m_waitDialog = nullptr;
    bool m_refreshPending = false;
    // The device selected when the rows last gave way to "Searching...", selected again
    // when the search shows it.
    std::optional<MacAddress> m_macBeforeSearch;
    std::unique_ptr<PassResult> m_heldResult;  // arrived while a Refresh waited

    bool m_laidOut = false;
    QSize m_programSize;  // the size the program gave the window last
    bool m_actionsBusy = false;
    long m_rebuildCount = 0;
    long m_updatesHandled = 0;
};

}  // namespace zelk
