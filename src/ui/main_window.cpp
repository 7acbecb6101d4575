#include "ui/main_window.h"

#include <arpa/inet.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "book/book_file.h"
#include "net/adapter_set.h"
#include "net/discovery_options.h"
#include "net/discovery_worker.h"
#include "net/local_adapters.h"
#include "ui/about_dialog.h"
#include "ui/adapter_dialog.h"
#include "ui/adapter_names.h"
#include "ui/auto_refresh.h"
#include "ui/device_book_keeper.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"
#include "ui/history_dialog.h"
#include "ui/label_editing.h"
#include "ui/message_box.h"
#include "ui/product_info.h"
#include "ui/tab_separated_rows.h"
#include "ui/ui_images.h"

namespace zelk {
namespace {

// Refresh shows "Searching..." for at least this long before it clears the list.
constexpr int kRefreshPauseMs = 200;
// A wait longer than this shows what it waits for, with Cancel.
constexpr int kWaitNoticeMs = 500;
// The window's first size, in dialog units of its font (a quarter of the average character
// width across, an eighth of the line height down): the arrangement it was designed in.
constexpr int kWidthUnits = 437;
constexpr int kHeightUnits = 262;
// The gap between Set IP Address... and Refresh, in average character widths.
constexpr int kButtonGapChars = 12;
// The text beside the logo never gets narrower than this many average characters.
constexpr int kIntroMinimumChars = 36;
constexpr int kMinimumVisibleRows = 4;
// The filter field is at least this many average characters wide.
constexpr int kFilterMinimumChars = 28;

// The adapter the book notes a device was found through: its address, or none for routing.
std::string chosenAdapterText() {
    const auto adapter = getChosenAdapter();
    if (!adapter) return {};
    char text[kIpv4TextSize];
    return formatIpv4(*adapter, text);
}

QSize dialogUnitsToPixels(const QFontMetrics& metrics, int width, int height) {
    const int average = (metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             26 +
                         1) /
                        2;
    return {width * average / 4, height * metrics.height() / 8};
}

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

    resize(dialogUnitsToPixels(fontMetrics(), kWidthUnits, kHeightUnits));
    m_view->setFocus();
    updateButtons();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    m_logo = new QLabel(central);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAccessibleName(tr("Zelk logo"));
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_intro = new QLabel(
        tr("An IP address must be assigned to make your device available on the network. "
           "Select a device and press Set IP Address to set its address. \n\nFor devices "
           "that have IP addresses already configured, press Configure to configure other "
           "properties.  "),
        central);
    m_intro->setObjectName(QStringLiteral("introduction"));
    m_intro->setWordWrap(true);
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(m_logo, 0, Qt::AlignTop);
    top->addWidget(m_intro, 1);
    layout->addLayout(top);
    buildFilterField(central);
    layout->addWidget(m_filterField->parentWidget());

    m_view = new QTableView(central);
    m_view->setModel(m_filter);
    m_view->setAccessibleName(tr("Devices"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showRowMenu(m_view->indexAt(at).row(), at); });
    // Only the Label cell is edited, by F2 or the row menu (label_editing.h).
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    // Every row one line high: a rebuild of many rows measures none of them.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateButtons);
    connect(m_view, &QTableView::doubleClicked, this, &MainWindow::configureSelectedDevice);
    m_view->installEventFilter(this);
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // After the edit is committed and the editor gone.
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(m_relistWhenEdited, false)) relist();
        });
    });
    layout->addWidget(m_view, 1);
    buildStatusLine(central);
    layout->addWidget(m_statusLine);

    m_configureButton = new QPushButton(tr("&Configure..."), central);
    m_setIpButton = new QPushButton(tr("&Set IP Address..."), central);
    m_refreshButton = new QPushButton(tr("&Refresh"), central);
    m_historyButton = new QPushButton(tr("Histor&y..."), central);
    m_historyButton->setObjectName(QStringLiteral("historyButton"));
    m_historyButton->setAutoDefault(false);
    connect(m_historyButton, &QPushButton::clicked, this, &MainWindow::showHistory);
    m_helpButton = new QPushButton(tr("&Help..."), central);
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_setIpButton->setObjectName(QStringLiteral("setIpButton"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    // Enter presses the focused button, as Space does (no button is the window's default).
    for (QPushButton* button : {m_configureButton, m_setIpButton, m_refreshButton, m_helpButton})
        button->setAutoDefault(true);
    connect(m_configureButton, &QPushButton::clicked, this, [this] {
        selectFirstRowIfNone();
        configureSelectedDevice();
    });
    connect(m_setIpButton, &QPushButton::clicked, this, &MainWindow::setIpAddressOfSelectedDevice);
    connect(m_refreshButton, &QPushButton::clicked, this, &MainWindow::refresh);
    connect(m_helpButton, &QPushButton::clicked, this, &MainWindow::showAbout);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_configureButton);
    buttons->addWidget(m_setIpButton);
    buttons->addSpacing(fontMetrics().averageCharWidth() * kButtonGapChars);
    buttons->addWidget(m_refreshButton);
    m_autoRefresh->checkBox()->setParent(central);
    buttons->addWidget(m_autoRefresh->checkBox());
    buttons->addWidget(m_historyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_helpButton);
    layout->addLayout(buttons);

    // The visual order: the filter, the list, the status line's button, then the buttons
    // from left to right.
    setTabOrder(m_rememberedBox, m_filterField);
    setTabOrder(m_filterField, m_view);
    setTabOrder(m_view, m_statusLine->changeAdapterButton());
    setTabOrder(m_statusLine->changeAdapterButton(), m_configureButton);
    setTabOrder(m_configureButton, m_setIpButton);
    setTabOrder(m_setIpButton, m_refreshButton);
    setTabOrder(m_refreshButton, m_autoRefresh->checkBox());
    setTabOrder(m_autoRefresh->checkBox(), m_historyButton);
    setTabOrder(m_historyButton, m_helpButton);

    setCentralWidget(central);

    m_waitDialog = new QProgressDialog(this);
    m_waitDialog->setObjectName(QStringLiteral("refreshWait"));
    m_waitDialog->setWindowTitle(QString::fromUtf8(kProductTitle));
    m_waitDialog->setLabelText(
        tr("Waiting for the network exchange under way to end before searching again."));
    m_waitDialog->setRange(0, 0);
    if (auto* bar = m_waitDialog->findChild<QProgressBar*>()) bar->setAccessibleName(tr("Waiting"));
    m_waitDialog->setAutoReset(false);
    m_waitDialog->setAutoClose(false);
    // Not modal: the window stays usable and can be closed while Refresh waits.
    m_waitDialog->setWindowModality(Qt::NonModal);
    m_waitDialog->reset();
    m_waitDialog->hide();
    connect(m_waitDialog, &QProgressDialog::canceled, m_clearer, &DeviceListClearer::cancel);
}

void MainWindow::addShortcuts() {
    auto addAction = [this](const QString& text, const QKeySequence& keys, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        QMainWindow::addAction(action);
    };
    addAction(tr("Refresh"), QKeySequence(Qt::Key_F5), &MainWindow::refresh);
    addAction(tr("About"), QKeySequence(Qt::Key_F1), &MainWindow::showAbout);
    addAction(tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), &MainWindow::close);
    // Ctrl+1 to Ctrl+4: by the n-th column, as a click on its heading (again: reversed).
    for (int column = 0; column < 4; ++column) {
        auto* sort = new QAction(tr("Sort by column %1").arg(column + 1), this);
        sort->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + column)));
        sort->setShortcutContext(Qt::WindowShortcut);
        connect(sort, &QAction::triggered, this, [this, column] { sortByColumn(column); });
        QMainWindow::addAction(sort);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_logo->setPixmap(logoPixmap(devicePixelRatioF()));
    if (m_laidOut) return;
    m_laidOut = true;
    // Every column starts wide enough for its heading and its longest usual text in the
    // window's font, at any font size; the last one takes the rest.
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics cells = m_view->fontMetrics();
    const QFontMetrics headings = header->fontMetrics();
    const int padding =
        2 * cells.averageCharWidth() + style()->pixelMetric(QStyle::PM_HeaderMargin) * 2;
    const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize) + padding;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString heading =
            m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int icon = column == 0 ? style()->pixelMetric(QStyle::PM_SmallIconSize) + 8 : 0;
        header->resizeSection(
            column, std::max(headings.horizontalAdvance(heading) + arrow,
                             cells.horizontalAdvance(DeviceTableModel::longestUsualText(column)) +
                                 padding + icon));
    }
    m_view->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) +
                                                    fontMetrics().height() / 3);
    updateMinimumSize();
    if (width() < minimumWidth() || height() < minimumHeight())
        resize(size().expandedTo(minimumSize()));
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange)
        updateMinimumSize();
}

void MainWindow::updateMinimumSize() {
    m_intro->setMinimumWidth(fontMetrics().averageCharWidth() * kIntroMinimumChars);
    m_logo->setMinimumSize(QSize(99, 95));
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    m_view->setMinimumHeight(m_view->horizontalHeader()->sizeHint().height() +
                             rowHeight * kMinimumVisibleRows + 2 * m_view->frameWidth());
    QLayout* layout = centralWidget()->layout();
    layout->invalidate();
    layout->activate();
    const QSize least = layout->totalMinimumSize();
    // The wrapped text needs more lines when the window is at its narrowest.
    const int height = layout->hasHeightForWidth()
                           ? std::max(least.height(), layout->totalHeightForWidth(least.width()))
                           : least.height();
    centralWidget()->setMinimumSize(least.width(), height);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        eventFilterKeys(watched, static_cast<QKeyEvent*>(event)))
        return true;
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

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A label typed just before must reach the file before the process ends.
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
    showAdaptersOfPass(result.stats);
    updateStatus();
    // Once the rows and counts below are in: a search's end is said to assistive tools.
    QTimer::singleShot(0, m_statusLine, &StatusLine::announceChange);
    // After this call: the box must not run inside the bridge's delivery.
    QTimer::singleShot(0, this, &MainWindow::showAdapterChangeFailure);
    if (m_refreshPending) {
        // The list is about to be emptied; kept in case the user cancels the Refresh.
        m_heldResult = std::make_unique<PassResult>(result);
        return;
    }
    if (result.clears < m_acceptFromClears) return;  // copied before the last Refresh's clear
    showDevices(result);
}

void MainWindow::showDevices(const PassResult& result) {
    static const std::vector<DeviceRecord> none;
    const QDateTime ended = QDateTime::currentDateTime();
    const std::vector<DeviceRecord>& found = result.devices ? *result.devices : none;
    m_marks.takeSearch(found, ended, std::exchange(m_nextSearch, SearchStart::ByItself));
    if (!found.empty()) {
        const std::int64_t seconds = ended.toSecsSinceEpoch();
        m_book->recordSearch(result.devices, seconds, chosenAdapterText());
    }
    relist();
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
    m_model->showDevices(rows);
    // The same device stays selected; with none selected before, the first row is. A
    // device that is gone leaves nothing selected rather than another device.
    selectRow(hadDevice ? m_filter->rowOfSourceRow(m_model->rowOf(mac)) : 0);
    updateButtons();
    updateStatus();
    emit devicesListed();
}

void MainWindow::setActionsBusy(bool busy) {
    m_actionsBusy = busy;
    m_autoRefresh->setPaused(busy);
    updateButtons();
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

void MainWindow::onCleared(quint64 clears) {
    m_acceptFromClears = clears;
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

void MainWindow::buildFilterField(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Fi&lter:"), row);
    m_filterField = new QLineEdit(row);
    m_filterField->setObjectName(QStringLiteral("filterField"));
    m_filterField->setAccessibleName(tr("Filter devices"));
    m_filterField->setPlaceholderText(tr("IP, MAC, name, product or label"));
    m_filterField->setToolTip(
        tr("Shows the devices whose IP address, MAC address, name, "
           "product or label contains this text (Ctrl+F; Esc clears it)"));
    m_filterField->setClearButtonEnabled(true);
    for (QToolButton* clear : m_filterField->findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear filter"));
    // Wide enough for its placeholder in every language.
    m_filterField->setMinimumWidth(
        std::max(fontMetrics().averageCharWidth() * kFilterMinimumChars,
                 fontMetrics().horizontalAdvance(m_filterField->placeholderText()) +
                     fontMetrics().averageCharWidth() * 6));
    m_filterField->installEventFilter(this);
    label->setBuddy(m_filterField);
    connect(m_filterField, &QLineEdit::textChanged, this, &MainWindow::applyFilter);
    m_rememberedBox = new QCheckBox(tr("Show re&membered devices"), row);
    m_rememberedBox->setObjectName(QStringLiteral("rememberedBox"));
    m_rememberedBox->setToolTip(
        tr("Also list the devices of the device book that did not answer, greyed, with when "
           "they were last seen"));
    connect(m_rememberedBox, &QCheckBox::toggled, this, &MainWindow::relist);
    layout->addWidget(m_rememberedBox);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addWidget(m_filterField);
}

void MainWindow::buildStatusLine(QWidget* parent) {
    m_statusLine = new StatusLine(parent);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_status.adapter = adapterInUseText(getChosenAdapter());
    connect(m_statusLine, &StatusLine::changeAdapterRequested, this, &MainWindow::changeAdapter);
}

void MainWindow::addListActions() {
    auto* find = new QAction(tr("Filter"), this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] {
        m_filterField->setFocus(Qt::ShortcutFocusReason);
        m_filterField->selectAll();
    });
    addAction(find);

    auto* save = new QAction(tr("Save list..."), this);
    save->setShortcut(QKeySequence::Save);
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, &MainWindow::saveList);
    addAction(save);

    // On the list only: in the filter field Ctrl+C copies its text.
    auto* copy = new QAction(tr("Copy"), m_view);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &MainWindow::copySelectedRows);
    m_view->addAction(copy);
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

void MainWindow::updateStatus() {
    const bool placeholder = m_model->placeholder() != DeviceTableModel::Placeholder::None;
    m_status.listed = placeholder ? 0 : m_model->rowCount();
    m_status.shown = placeholder ? 0 : m_filter->rowCount();
    m_status.filtering = m_filter->isFiltering() && !placeholder;
    m_status.compared = m_marks.compared();
    m_status.newDevices = m_marks.newCount();
    m_status.notAnswering = m_marks.notAnsweringCount();
    m_status.searching = m_model->refreshing();
    // The hint belongs to the "No devices found." row; a new search takes it away.
    const bool searching = m_model->placeholder() == DeviceTableModel::Placeholder::Searching;
    DiscoveryStatus shown = m_status;
    shown.nothingFound = m_status.nothingFound && !searching && placeholder;
    m_statusLine->showStatus(shown);
}

void MainWindow::showAdaptersOfPass(const DiscoveryPassStats& stats) {
    m_status.perAdapter.clear();
    QStringList names;
    for (const AdapterPassStats& adapter : stats.adapters) {
        if (adapter.name.empty()) continue;
        names << QString::fromLocal8Bit(adapter.name.c_str());
        m_status.perAdapter.emplace_back(names.back(), adapter.stored);
    }
    m_status.adapter =
        searchingAllAdapters()
            ? (names.isEmpty() ? tr("all adapters (none usable: the system's choice)")
                               : tr("all adapters (%1)").arg(names.join(u", ")))
            : adapterInUseText(getChosenAdapter());
    m_status.stoppedAtBoundSeconds =
        stats.endedByDeadline
            ? static_cast<int>(
                  std::chrono::duration_cast<std::chrono::seconds>(passBound()).count())
            : 0;
    const auto portFailure = replyPortFailure();
    m_status.replyPortNotBound = portFailure ? portFailure->port : 0;
    const bool adapterColumn = m_status.perAdapter.size() > 1;
    if (adapterColumn != m_model->adapterColumnShown()) {
        m_model->setAdapterColumnShown(adapterColumn);
        if (adapterColumn) {
            const QFontMetrics cells = m_view->fontMetrics();
            m_view->horizontalHeader()->resizeSection(
                DeviceTableModel::kAdapterColumn,
                cells.horizontalAdvance(
                    DeviceTableModel::longestUsualText(DeviceTableModel::kAdapterColumn)) +
                    4 * cells.averageCharWidth());
        }
    }
}

void MainWindow::showAdapterChangeFailure() {
    const auto failure = takeAdapterChangeFailure();
    if (!failure) return;
    const auto requested =
        failure->requested ? std::optional(htonl(failure->requested)) : std::nullopt;
    showMessage(
        this,
        adapterChangeFailureText(requested, QString::fromStdString(failure->failure.text).trimmed(),
                                 getChosenAdapter()),
        QString::fromUtf8(kProductTitle));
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

void MainWindow::showRowMenu(int row, const QPoint& at) {
    if (row >= 0 && !m_view->selectionModel()->isRowSelected(row, {})) selectRow(row);
    if (row >= 0) {
        // The row the menu is for becomes the current one: its entries act on it.
        m_view->selectionModel()->setCurrentIndex(m_filter->index(row, 0),
                                                  QItemSelectionModel::NoUpdate);
    }
    const DeviceRecord* device = m_filter->deviceAt(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool actionsFree = device && m_configureButton->isEnabled();
    menu->setToolTipsVisible(true);
    for (QAction* action :
         {menu->addAction(tr("Configure..."), this, &MainWindow::configureSelectedDevice),
          menu->addAction(tr("Set IP Address..."), this,
                          &MainWindow::setIpAddressOfSelectedDevice)}) {
        action->setEnabled(actionsFree);
        action->setToolTip(m_configureButton->toolTip());
    }
    menu->addSeparator();
    const QString ip = device ? m_filter->index(row, ColumnAddress).data().toString() : QString();
    const QString mac = device ? m_filter->index(row, ColumnMac).data().toString() : QString();
    menu->addAction(tr("Edit Label..."), this, &MainWindow::editLabelOfSelectedDevice)
        ->setEnabled(device != nullptr);
    menu->addAction(tr("Edit Note..."), this, &MainWindow::editNoteOfSelectedDevice)
        ->setEnabled(device != nullptr);
    menu->addSeparator();
    menu->addAction(tr("Copy IP address"), this, [this, ip] { copyText(ip); })
        ->setEnabled(device != nullptr);
    menu->addAction(tr("Copy MAC address"), this, [this, mac] { copyText(mac); })
        ->setEnabled(device != nullptr);
    menu->addAction(tr("Copy row"), this,
                    [this, row] { copyText(tabSeparatedRows(*m_filter, {row})); })
        ->setEnabled(device != nullptr);
    menu->addSeparator();
    menu->addAction(tr("Save list..."), this, &MainWindow::saveList)
        ->setEnabled(!m_model->devices().empty());
    menu->popup(m_view->viewport()->mapToGlobal(at));
}

void MainWindow::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void MainWindow::copySelectedRows() {
    QList<int> rows;
    for (int row : selectedRows())
        if (m_filter->deviceAt(row)) rows.append(row);
    if (!rows.isEmpty()) copyText(tabSeparatedRows(*m_filter, rows));
}

std::vector<DeviceRecord> MainWindow::listedDevicesInShownOrder() const {
    std::vector<DeviceRecord> devices;
    devices.reserve(m_model->devices().size());
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const DeviceRecord* device = m_model->deviceAt(row)) devices.push_back(*device);
    return devices;
}

void MainWindow::saveList() {
    if (m_model->devices().empty()) return;
    const QString csv = tr("CSV files (*.csv)");
    const QString json = tr("JSON files (*.json)");
    QFileDialog dialog(this, tr("Save list"));
    dialog.setObjectName(QStringLiteral("saveListDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({csv, json});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == json ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    dialog.selectFile(QStringLiteral("devices.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const DeviceListFormat chosen =
        dialog.selectedNameFilter() == json ? DeviceListFormat::Json : DeviceListFormat::Csv;
    const QString path = dialog.selectedFiles().first();
    saveListTo(path, deviceListFormatFor(path, chosen));
}

bool MainWindow::saveListTo(const QString& path, DeviceListFormat format) {
    const DeviceBook& book = m_book->book();
    const std::optional<QString> failure = saveDeviceList(
        path, listedDevicesInShownOrder(), format,
        [&book](const MacAddress& mac) {
            return UserTexts{book.labelOf(mac), book.noteOf(mac)};
        },
        m_model->adapterColumnShown() ? AdapterColumn::With : AdapterColumn::Without);
    if (!failure) return true;
    showMessage(this,
                tr("The list could not be saved as %1:\n%2\n\nAn existing file of that name "
                   "was left as it was.")
                    .arg(QDir::toNativeSeparators(path), *failure),
                QString::fromUtf8(kProductTitle));
    return false;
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

void MainWindow::changeAdapter() {
    if (!runAdapterDialog(this)) return;
    const auto chosen = getChosenAdapter();
    requestAdapterChange(searchingAllAdapters() ? kAllAdapters : chosen ? ntohl(*chosen) : 0);
    refresh();
}

}  // namespace zelk
