#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>

#include "book/book_file.h"
#include "ui/about_dialog.h"
#include "ui/after_next_paint.h"
#include "ui/auto_refresh.h"
#include "ui/device_book_keeper.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"
#include "ui/history_dialog.h"
#include "ui/label_editing.h"
#include "ui/message_box.h"
#include "ui/product_info.h"
#include "ui/ui_images.h"

namespace zelk {
namespace {

// Refresh shows "Searching..." for at least this long before it clears the list.
constexpr int kRefreshPauseMs = 200;
// A wait longer than this shows what it waits for, with Cancel.
constexpr int kWaitNoticeMs = 500;

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      m_book(new DeviceBookKeeper(defaultBookPath(), this)),
      m_model(new DeviceTableModel(this)),
      m_filter(new DeviceFilterModel(this)),
      m_clearer(new DeviceListClearer(this)),
      m_refreshPause(new QTimer(this)),
      m_waitNotice(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(kProductTitle));
    setWindowIcon(applicationIcon());
    m_filter->setSourceModel(m_model);
    m_marks.setBook([book = m_book] { return &book->book(); });
    m_model->setAnnotations(&m_marks);
    connect(m_model, &DeviceTableModel::labelEdited, this,
            [this](const MacAddress& mac, const QString& text) {
                const std::string label = text.trimmed().toStdString();
                m_book->change([mac, label](DeviceBook& book) { book.setLabel(mac, label); });
            });
    connect(m_book, &DeviceBookKeeper::changed, this, &MainWindow::onBookChanged);
    connect(m_book, &DeviceBookKeeper::problem, this, &MainWindow::showBookProblem);
    m_autoRefresh = new AutoRefresh(this);
    connect(m_autoRefresh, &AutoRefresh::refreshDue, this, [this] {
        // A search under way (or one the user asked for) is as good as the one due.
        if (!m_refreshPending && !m_model->refreshing()) startSearch(SearchStart::ByItself);
    });
    buildWindow();
    // Half a second: work held for a paint that never comes (a minimized window) still runs.
    m_afterRowsPainted =
        new AfterNextPaint(m_view->viewport(), std::chrono::milliseconds(500), this);
    connect(m_afterRowsPainted, &AfterNextPaint::painted, this, &MainWindow::onRowsPainted);
    m_filter->setRowsPaintedIn(m_view->viewport());
    addShortcuts();
    addListActions();

    m_refreshPause->setSingleShot(true);
    m_refreshPause->setInterval(kRefreshPauseMs);
    connect(m_refreshPause, &QTimer::timeout, this, &MainWindow::startClear);
    m_waitNotice->setSingleShot(true);
    m_waitNotice->setInterval(kWaitNoticeMs);
    connect(m_waitNotice, &QTimer::timeout, this, [this] {
        m_waitDialog->reset();
        m_waitDialog->show();
    });
    connect(m_clearer, &DeviceListClearer::cleared, this, &MainWindow::onCleared);
    connect(m_clearer, &DeviceListClearer::cancelled, this, &MainWindow::onClearCancelled);

    resize(firstSize());
    m_programSize = size();
    m_view->setFocus();
    updateButtons();
}

MainWindow::~MainWindow() {
    // The busy cursor is the application's: a window closed during Refresh must not leave it.
    if (m_refreshPending) QApplication::restoreOverrideCursor();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange)
        updateMinimumSize();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        eventFilterKeys(watched, static_cast<QKeyEvent*>(event)))
        return true;
    // Typing is near: the rows' keys are made while the window is idle.
    if (watched == m_filterField &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_filter->setKeysWanted(event->type() == QEvent::FocusIn);
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn) selectFirstRowIfNone();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter that ends the label's editing reaches the list too: it configures nothing.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
                !m_view->indexWidget(m_view->currentIndex()) &&
                QApplication::focusWidget() == m_view) {
                configureSelectedDevice();
                return true;
            }
            if (key == Qt::Key_F2 &&
                static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
                editLabelOfSelectedDevice();
                return true;
            }
            // A table moves along the row with Home and End; in a list of devices they go
            // to the first and the last device, as in any list.
            const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
            if ((key == Qt::Key_Home || key == Qt::Key_End) &&
                !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
                if (m_model->rowCount() > 0)
                    selectRow(key == Qt::Key_Home ? 0 : m_model->rowCount() - 1);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::eventFilterKeys(QObject* watched, QKeyEvent* key) {
    if (watched == m_filterField && key->key() == Qt::Key_Escape &&
        key->modifiers() == Qt::NoModifier) {
        m_filterField->clear();
        return true;
    }
    if (watched == m_view) {
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        if (menuKey) {
            const int row = selectedRow();
            const QRect cell = m_view->visualRect(m_filter->index(std::max(row, 0), 0));
            showRowMenu(row, cell.isValid() ? cell.center() : QPoint(0, 0));
            return true;
        }
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A label typed just before must reach the file before the process ends.
    m_afterRowsPainted->fire();
    m_book->waitUntilWritten(std::chrono::seconds(2));
    if (m_closeHandler) m_closeHandler();
}

// The current row when it is selected (the one clicked last), else the first selected one.
int MainWindow::selectedRow() const {
    const QItemSelectionModel* selection = m_view->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), {})) return current.row();
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QList<int> MainWindow::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

const DeviceRecord* MainWindow::selectedDevice() const {
    return m_filter->deviceAt(selectedRow());
}

void MainWindow::selectRow(int row) {
    QItemSelectionModel* selection = m_view->selectionModel();
    if (row < 0 || row >= m_filter->rowCount()) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = m_filter->index(row, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void MainWindow::selectFirstRowIfNone() {
    if (selectedRow() < 0) selectRow(0);
}

void MainWindow::updateButtons() {
    // With no row selected the buttons first select the first row (and so act on a device
    // the user then sees selected); a selected placeholder row is no device.
    const DeviceRecord* target = selectedRow() < 0 ? m_filter->deviceAt(0) : selectedDevice();
    // A greyed row did not answer: a request to it would go unanswered.
    const bool device = target != nullptr && m_marks.answering(*target);
    const QString busyReason =
        m_actionsBusy ? tr("Another action on a device is under way; this one is available "
                           "again when it ends.")
                      : QString();
    for (QPushButton* button : {m_configureButton, m_setIpButton}) {
        button->setEnabled(device && !m_actionsBusy);
        button->setToolTip(busyReason);
    }
}

void MainWindow::setActionsBusy(bool busy) {
    m_actionsBusy = busy;
    m_autoRefresh->setPaused(busy);
    updateButtons();
}

// The actions get a copy that lives on this stack until they are over: a rebuild during
// their dialogs and waits replaces the rows' records.
void MainWindow::configureSelectedDevice() {
    if (m_actionsBusy) return;
    const DeviceRecord* device = selectedDevice();
    if (!device) return;
    const DeviceRecord copy = *device;
    emit configureRequested(copy);
}

void MainWindow::setIpAddressOfSelectedDevice() {
    if (m_actionsBusy) return;
    if (const QList<int> rows = selectedRows(); rows.size() > 1) {
        std::vector<DeviceRecord> devices;
        for (int row : rows)
            if (const DeviceRecord* device = m_filter->deviceAt(row)) devices.push_back(*device);
        if (devices.size() > 1) return emit setIpAddressesRequested(devices);
    }
    selectFirstRowIfNone();
    const DeviceRecord* device = selectedDevice();
    if (!device) return;
    const DeviceRecord copy = *device;
    emit setIpAddressRequested(copy);
}

void MainWindow::showHistory() {
    HistoryDialog history(this);
    if (history.exec() != QDialog::Accepted || !history.undoChosen()) return;
    const ChangeEntry entry = *history.undoChosen();
    const int row = m_model->rowOf(entry.mac);
    const DeviceRecord* device = row >= 0 ? m_model->deviceAt(row) : nullptr;
    if (!device) {
        char mac[kMacTextSize];
        showProductMessage(this, tr("Device %1 is not listed. Search for it with Refresh, then "
                                    "undo the change again.")
                                     .arg(QString::fromLatin1(formatMac(entry.mac, mac))));
        return;
    }
    const DeviceRecord copy = *device;
    emit undoRequested(copy, {entry.before.ip, entry.before.mask, entry.before.gateway, entry.mac});
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.exec();
}

void MainWindow::editLabelOfSelectedDevice() {
    const int row = selectedRow();
    if (m_filter->deviceAt(row)) editLabelInPlace(*m_view, row);
}

void MainWindow::editNoteOfSelectedDevice() {
    const DeviceRecord* device = selectedDevice();
    if (!device) return;
    const MacAddress mac = device->mac;
    char text[kMacTextSize];
    const std::string_view note = m_book->book().noteOf(mac);
    const std::optional<QString> typed =
        askForNote(this, QString::fromLatin1(formatMac(mac, text)),
                   QString::fromUtf8(note.data(), static_cast<qsizetype>(note.size())));
    if (!typed) return;
    const std::string kept = typed->toStdString();
    m_book->change([mac, kept](DeviceBook& book) { book.setNote(mac, kept); });
}

}  // namespace zelk
