#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/about_dialog.h"
#include "ui/device_list_clearer.h"
#include "ui/discovery_bridge.h"
#include "ui/product_info.h"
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
      m_model(new DeviceTableModel(this)),
      m_clearer(new DeviceListClearer(this)),
      m_refreshPause(new QTimer(this)),
      m_waitNotice(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(kProductTitle));
    setWindowIcon(applicationIcon());
    buildWindow();
    addShortcuts();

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

    m_view = new QTableView(central);
    m_view->setModel(m_model);
    m_view->setAccessibleName(tr("Devices"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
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
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateButtons);
    connect(m_view, &QTableView::doubleClicked, this, &MainWindow::configureSelectedDevice);
    m_view->installEventFilter(this);
    layout->addWidget(m_view, 1);

    m_configureButton = new QPushButton(tr("&Configure..."), central);
    m_setIpButton = new QPushButton(tr("&Set IP Address..."), central);
    m_refreshButton = new QPushButton(tr("&Refresh"), central);
    m_helpButton = new QPushButton(tr("&Help..."), central);
    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_setIpButton->setObjectName(QStringLiteral("setIpButton"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    for (QPushButton* button : {m_configureButton, m_setIpButton, m_refreshButton, m_helpButton})
        button->setAutoDefault(false);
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
    buttons->addStretch(1);
    buttons->addWidget(m_helpButton);
    layout->addLayout(buttons);

    // The visual order: the list, then the buttons from left to right.
    setTabOrder(m_view, m_configureButton);
    setTabOrder(m_configureButton, m_setIpButton);
    setTabOrder(m_setIpButton, m_refreshButton);
    setTabOrder(m_refreshButton, m_helpButton);

    setCentralWidget(central);

    m_waitDialog = new QProgressDialog(this);
    m_waitDialog->setObjectName(QStringLiteral("refreshWait"));
    m_waitDialog->setWindowTitle(QString::fromUtf8(kProductTitle));
    m_waitDialog->setLabelText(
        tr("Waiting for the network exchange under way to end before searching again."));
    m_waitDialog->setRange(0, 0);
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
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_logo->setPixmap(logoPixmap(devicePixelRatioF()));
    if (m_laidOut) return;
    m_laidOut = true;
    // The headings' widths are those of a 96-dpi screen, widened with a larger font setting
    // (QT_FONT_DPI) so that the addresses still fit; a scaled screen scales them itself.
    const double scale = std::max(1.0, logicalDpiX() / 96.0);
    QHeaderView* header = m_view->horizontalHeader();
    for (int column = 0; column < m_model->columnCount(); ++column)
        header->resizeSection(
            column,
            static_cast<int>(std::lround(DeviceTableModel::defaultColumnWidth(column) * scale)));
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
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn) selectFirstRowIfNone();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                configureSelectedDevice();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_closeHandler) m_closeHandler();
}

int MainWindow::selectedRow() const {
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

const DeviceRecord* MainWindow::selectedDevice() const {
    return m_model->deviceAt(selectedRow());
}

void MainWindow::selectRow(int row) {
    QItemSelectionModel* selection = m_view->selectionModel();
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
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
    const bool device =
        selectedRow() < 0 ? m_model->deviceAt(0) != nullptr : selectedDevice() != nullptr;
    m_configureButton->setEnabled(device);
    m_setIpButton->setEnabled(device);
}

void MainWindow::handleUpdateDiscovery() {
    // The rows are rebuilt once, when the pass has ended (showPassResult): during the pass
    // the list is the worker's.
    ++m_updatesHandled;
}

void MainWindow::showPassResult(const PassResult& result) {
    if (m_refreshPending) {
        // The list is about to be emptied; kept in case the user cancels the Refresh.
        m_heldResult = std::make_unique<PassResult>(result);
        return;
    }
    if (result.clears < m_acceptFromClears) return;  // copied before the last Refresh's clear
    showDevices(result);
}

void MainWindow::showDevices(const PassResult& result) {
    if (!result.devices || result.devices->empty()) {
        m_model->showPlaceholder(DeviceTableModel::Placeholder::NothingFound);
        updateButtons();
        return;
    }
    const DeviceRecord* before = selectedDevice();
    const bool hadDevice = before != nullptr;
    const MacAddress mac = hadDevice ? before->mac : MacAddress{};
    ++m_rebuildCount;
    m_model->showDevices(result.devices);
    // The same device stays selected; with none selected before, the first row is. A
    // device that is gone leaves nothing selected rather than another device.
    selectRow(hadDevice ? m_model->rowOf(mac) : 0);
    updateButtons();
    emit devicesListed();
}

void MainWindow::setActionsBusy(bool busy) {
    m_actionsBusy = busy;
    updateButtons();
}

void MainWindow::showSearching() {
    m_model->showPlaceholder(DeviceTableModel::Placeholder::Searching);
    updateButtons();
}

void MainWindow::sortByColumn(int column) {
    const DeviceRecord* before = selectedDevice();
    const std::optional<MacAddress> mac =
        before ? std::optional<MacAddress>(before->mac) : std::nullopt;
    const Qt::SortOrder order =
        column == m_model->sortColumn() && m_model->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    const int previous = selectedRow();
    m_model->sort(column, order);
    QHeaderView* header = m_view->horizontalHeader();
    const QSignalBlocker block(header);
    header->setSortIndicator(column, order);
    // A placeholder row stays what it was, selected or not.
    selectRow(mac ? m_model->rowOf(*mac) : previous);
    updateButtons();
}

void MainWindow::refresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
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
    const DeviceRecord* device = selectedDevice();
    if (!device) return;
    const DeviceRecord copy = *device;
    emit configureRequested(copy);
}

void MainWindow::setIpAddressOfSelectedDevice() {
    selectFirstRowIfNone();
    const DeviceRecord* device = selectedDevice();
    if (!device) return;
    const DeviceRecord copy = *device;
    emit setIpAddressRequested(copy);
}

void MainWindow::showAbout() {
    AboutDialog about(this);
    about.exec();
}

}  // namespace zelk
