// The main window's rows: a pass's devices shown, Refresh's search and clear, sorting,
// filtering and the device book's changes (main_window.h).
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>
#include <utility>

#include "net/discovery_worker.h"
#include "net/local_adapters.h"
#include "ui/after_next_paint.h"
#include "ui/background_release.h"
#include "ui/device_book_keeper.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/product_info.h"

namespace zelk {
namespace {

// The adapter the book notes a device was found through: its address, or none for routing.
std::string chosenAdapterText() {
    const auto adapter = getChosenAdapter();
    return adapter ? adapterAddressText(*adapter) : std::string();
}

}  // namespace

void MainWindow::handleUpdateDiscovery() {
    // The rows are rebuilt once, when the pass has ended (showPassResult): during the pass
    // the list is the worker's.
    ++m_updatesHandled;
}

void MainWindow::showPassResult(const PassResult& result) {
    // Whatever happens to the rows, a pass has ended: the status line tells of it.
    m_status.lastSearchEnded = QDateTime::currentDateTime();
    m_status.ignoredBeyondCap = result.stats.ignoredBeyondCap;
    m_status.malformed = result.stats.malformed;
    m_status.nothingFound = !result.devices || result.devices->empty();
    showAdaptersOfPass(result);
    updateStatus();
    // Once the rows and counts below are in: a search's end is said to assistive tools.
    QTimer::singleShot(0, m_statusLine, &StatusLine::announceChange);
    if (const auto& failure = result.adapterChangeFailure) {
        // After this call: the box must not run inside the bridge's delivery.
        QTimer::singleShot(0, this,
                           [this, failure = *failure] { showAdapterChangeFailure(failure); });
    }
    if (m_refreshPending) {
        // The list is about to be emptied; kept in case the user cancels the Refresh, when it
        // comes here again with its failure already shown.
        m_heldResult = std::make_unique<PassResult>(result);
        m_heldResult->adapterChangeFailure.reset();
        return;
    }
    // Copied before a Refresh or a restarted search emptied the list: the pass asked for
    // then brings the current devices.
    if (result.clears < deviceListClears()) return;
    showDevices(result);
}

void MainWindow::showDevices(const PassResult& result) {
    static const std::vector<DeviceRecord> none;
    const QDateTime ended = QDateTime::currentDateTime();
    const std::vector<DeviceRecord>& found = result.devices ? *result.devices : none;
    // The rows shown so far: whoever let go of them last would free them here.
    if (DeviceSnapshot shown = m_model->sharedDevices()) m_rowsBefore.push_back(std::move(shown));
    // The rows' order is made meanwhile on another thread.
    m_model->prepareDevices(result.devices);
    m_marks.takeSearch(result.devices, ended, std::exchange(m_nextSearch, SearchStart::ByItself));
    if (!found.empty()) {
        m_book->holdSearches();
        m_book->recordSearch(result.devices, ended.toSecsSinceEpoch(), chosenAdapterText());
    }
    relist();
    // Recording the search and freeing the rows before (tens of megabytes at 50,000
    // devices, on other threads) wait until the new rows are painted: run meanwhile, they
    // competed with the rows for the processor's caches and the memory's bus.
    m_afterRowsPainted->arm();
}

void MainWindow::onRowsPainted() {
    m_book->releaseSearches();
    for (DeviceSnapshot& rows : std::exchange(m_rowsBefore, {}))
        releaseInBackground(std::move(rows));
}

void MainWindow::relist() {
    // Replacing the rows would close the label's editor and lose what is typed.
    if (editingLabel()) {
        m_relistWhenEdited = true;
        return;
    }
    const LiveViewMarks::Rows rows = m_marks.rows(m_rememberedBox && m_rememberedBox->isChecked());
    if (rows->empty()) {
        m_model->showPlaceholder(DeviceTableModel::Placeholder::NothingFound);
        updateButtons();
        updateStatus();
        return;
    }
    const DeviceRecord* before = selectedDevice();
    // Through a search the placeholder row stood in for the device selected before it.
    const std::optional<MacAddress> remembered = std::exchange(m_macBeforeSearch, std::nullopt);
    const bool hadDevice = before != nullptr || remembered.has_value();
    const MacAddress mac = before ? before->mac : remembered.value_or(MacAddress{});
    ++m_rebuildCount;
    m_model->showDevices(rows, m_marks.current());
    // The same device stays selected; with none selected before, the first row is. A
    // device that is gone leaves nothing selected rather than another device.
    selectRow(hadDevice ? m_filter->rowOfSourceRow(m_model->rowOf(mac)) : 0);
    updateButtons();
    updateStatus();
    emit devicesListed();
}

void MainWindow::showSearching() {
    // The rows stay while the search runs, in italics; "Searching..." stands in for none.
    if (m_model->placeholder() == DeviceTableModel::Placeholder::None &&
        !m_model->devices().empty()) {
        m_model->setRefreshing(true);
        updateButtons();
        updateStatus();
        return;
    }
    if (const DeviceRecord* device = selectedDevice()) m_macBeforeSearch = device->mac;
    m_model->showPlaceholder(DeviceTableModel::Placeholder::Searching);
    updateButtons();
    updateStatus();
}

void MainWindow::sortByColumn(int column) {
    sortBy(column, column == m_model->sortColumn() && m_model->sortOrder() == Qt::AscendingOrder
                       ? Qt::DescendingOrder
                       : Qt::AscendingOrder);
}

void MainWindow::sortBy(int column, Qt::SortOrder order) {
    const DeviceRecord* before = selectedDevice();
    const std::optional<MacAddress> mac =
        before ? std::optional<MacAddress>(before->mac) : std::nullopt;
    const int previous = selectedRow();
    m_model->sort(column, order);
    QHeaderView* header = m_view->horizontalHeader();
    const QSignalBlocker block(header);
    header->setSortIndicator(column, order);
    // A placeholder row stays what it was, selected or not.
    selectRow(mac ? m_filter->rowOfSourceRow(m_model->rowOf(*mac)) : previous);
    updateButtons();
}

void MainWindow::refresh() {
    startSearch(SearchStart::ByUser);
}

void MainWindow::startSearch(SearchStart start) {
    if (m_refreshPending) return;
    m_refreshPending = true;
    m_nextSearch = start;
    showSearching();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_refreshPause->start();
}

void MainWindow::startClear() {
    m_clearer->start();
    m_waitNotice->start();
}

void MainWindow::onCleared() {
    m_heldResult.reset();
    endRefreshWait();
}

void MainWindow::onClearCancelled() {
    endRefreshWait();
    // Nothing was cleared: the pass that ended meanwhile is what the list holds.
    if (auto held = std::move(m_heldResult)) showPassResult(*held);
}

void MainWindow::endRefreshWait() {
    m_refreshPending = false;
    m_waitNotice->stop();
    m_waitDialog->reset();
    m_waitDialog->hide();
    QApplication::restoreOverrideCursor();
}

void MainWindow::applyFilter(const QString& text) {
    const DeviceRecord* before = selectedDevice();
    const std::optional<MacAddress> mac =
        before ? std::optional<MacAddress>(before->mac) : std::nullopt;
    m_filter->setFilterText(text);
    // The selected device stays selected while the filter shows it; a hidden one is not.
    selectRow(mac ? m_filter->rowOfSourceRow(m_model->rowOf(*mac)) : -1);
    updateButtons();
    updateStatus();
}

bool MainWindow::editingLabel() const {
    return m_view->indexWidget(m_view->currentIndex()) != nullptr;
}

void MainWindow::onBookChanged() {
    // A change of the cells would put the book's text back into the editor.
    if (editingLabel()) {
        m_relistWhenEdited = true;
        return;
    }  // Remembered rows come and go with the book; otherwise only texts changed.
    if (m_rememberedBox->isChecked() &&
        m_model->placeholder() == DeviceTableModel::Placeholder::None)
        relist();
    else
        m_model->annotationsChanged();
}

void MainWindow::showBookProblem(const QString& text) {
    // Not modal: a search or an action goes on while the box is open.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kProductTitle), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("bookProblem"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace zelk
