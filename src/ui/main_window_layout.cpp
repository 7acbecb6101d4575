// The main window's widgets, their arrangement and sizes (main_window.h).
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "net/local_adapters.h"
#include "ui/adapter_names.h"
#include "ui/auto_refresh.h"
#include "ui/device_list_clearer.h"
#include "ui/device_table_view.h"
#include "ui/diagnosis_dialog.h"
#include "ui/main_window.h"
#include "ui/product_info.h"
#include "ui/ui_images.h"
#include "ui/window_fit.h"

namespace zelk {
namespace {

// The window's first size, in dialog units of its font (a quarter of the average character
// width across, an eighth of the line height down): the arrangement it was designed in.
constexpr int kWidthUnits = 437;
constexpr int kHeightUnits = 262;
// The gap between Set IP Address... and Refresh, in average character widths.
constexpr int kButtonGapChars = 12;
// The text beside the logo never gets narrower than this many average characters.
constexpr int kIntroMinimumChars = 36;
// updateMinimumSize turns this count into the list's minimum height, together with the heading and
// the frame, so the window can't be made so small that the list shrinks below it.
constexpr int kMinimumVisibleRows = 4;
// The filter field is at least this many average characters wide.
constexpr int kFilterMinimumChars = 28;

// The average character width is the advance of the 52 letters halved twice over with rounding up:
// 338 pixels / 26 = 13, plus 1 is 14, / 2 = 7 for a true average of 6.5.
QSize dialogUnitsToPixels(const QFontMetrics& metrics, int width, int height) {
    const int average = (metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             26 +
                         1) /
                        2;
    // Multiplying before dividing keeps the fraction until the end: with an average of 6 and a
    // line height of 16, 437 by 262 units become 655 by 524 pixels.
    return {width * average / 4, height * metrics.height() / 8};
}

}  // namespace

// Runs in the constructor after m_autoRefresh, m_clearer and the models are made, since the build
// methods use them. The widgets are children of central from the start; the layouts only arrange
// them.
void MainWindow::buildWindow() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(buildIntroduction(central));
    buildFilterField(central);
    // The field's parent is the row widget that also holds the check box and the label. Adding the
    // field itself would take it out of that row.
    layout->addWidget(m_filterField->parentWidget());
    buildDeviceView(central);
    layout->addWidget(m_view, 1);
    buildStatusLine(central);
    layout->addWidget(m_statusLine);
    layout->addLayout(buildButtons(central));
    // Comes after all the build calls because it names widgets from three of them; any one still
    // null here would break the chain.
    setTabOrders();
    setCentralWidget(central);
    buildWaitDialog();
}

// The logo label stays empty here: its picture depends on the screen's pixel ratio and is set in
// showEvent. Until then updateMinimumSize keeps its room.
QLayout* MainWindow::buildIntroduction(QWidget* central) {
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
    return top;
}

void MainWindow::buildDeviceView(QWidget* central) {
    m_view = new DeviceTableView(central);
    // Must come before the connection to selectionModel() below: setModel gives the view a new
    // selection model, and a connection to the earlier one would no longer report the user's
    // selections.
    m_view->setModel(m_filter);
    m_view->setAccessibleName(tr("Devices"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point is in viewport coordinates, as indexAt expects. Below the last row indexAt gives
    // an invalid index, so showRowMenu gets row -1 there.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showRowMenu(m_view->indexAt(at).row(), at); });
    // Only the Label cell is edited, by F2 or the row menu (label_editing.h).
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    // Tab leaves the table for the next widget instead of stepping from cell to cell; the chain in
    // setTabOrders relies on it.
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    // Every row one line high: a rebuild of many rows measures none of them.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    // Only the arrow is switched on, not the view's own sorting: a click on a heading goes to
    // sortByColumn, and the order comes from the model.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
    // updateButtons uses the Configure and Set IP Address buttons, which buildButtons makes later.
    // Nothing may select a row between this connection and that call; the constructor calls
    // updateButtons itself at its end.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::updateButtons);
    connect(m_view, &QTableView::doubleClicked, this, &MainWindow::configureSelectedDevice);
    m_view->installEventFilter(this);
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // After the edit is committed and the editor gone.
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared before relist runs, so a request set during relist is kept, and
            // a second timer from another closed editor finds it false and does nothing.
            if (std::exchange(m_relistWhenEdited, false)) relist();
        });
    });
}

QLayout* MainWindow::buildButtons(QWidget* central) {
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
    // With no row selected, updateButtons enabled the button on account of the first row, so that
    // row is selected before the action. setIpAddressOfSelectedDevice does the same itself, but
    // only after its check for several selected rows.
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
    // The box comes from AutoRefresh, so it must first become a child of central to appear among
    // the buttons and to share a window with its neighbours in the tab order.
    m_autoRefresh->checkBox()->setParent(central);
    buttons->addWidget(m_autoRefresh->checkBox());
    buttons->addWidget(m_historyButton);
    buttons->addStretch(1);
    buttons->addWidget(m_helpButton);
    return buttons;
}

// Each call places its second widget right after its first, so the pairs form one chain and must
// run from front to back. A new widget in between needs its pair split in two.
void MainWindow::setTabOrders() {
    // The visual order: the filter, the list, the status line's button, then the buttons
    // from left to right.
    setTabOrder(m_rememberedBox, m_filterField);
    setTabOrder(m_filterField, m_view);
    setTabOrder(m_view, m_statusLine->changeAdapterButton());
    setTabOrder(m_statusLine->changeAdapterButton(), m_statusLine->diagnosisButton());
    setTabOrder(m_statusLine->diagnosisButton(), m_configureButton);
    setTabOrder(m_configureButton, m_setIpButton);
    setTabOrder(m_setIpButton, m_refreshButton);
    setTabOrder(m_refreshButton, m_autoRefresh->checkBox());
    setTabOrder(m_autoRefresh->checkBox(), m_historyButton);
    setTabOrder(m_historyButton, m_helpButton);
}

void MainWindow::buildWaitDialog() {
    m_waitDialog = new QProgressDialog(this);
    m_waitDialog->setObjectName(QStringLiteral("refreshWait"));
    m_waitDialog->setWindowTitle(QString::fromUtf8(kProductTitle));
    m_waitDialog->setLabelText(
        tr("Waiting for the network exchange under way to end before searching again."));
    m_waitDialog->setRange(0, 0);
    if (auto* bar = m_waitDialog->findChild<QProgressBar*>()) bar->setAccessibleName(tr("Waiting"));
    // With both switched off the dialog neither resets nor closes itself, and reset() doesn't hide
    // it. That is why hide() is a separate call below.
    m_waitDialog->setAutoReset(false);
    m_waitDialog->setAutoClose(false);
    // Not modal: the window stays usable and can be closed while Refresh waits.
    m_waitDialog->setWindowModality(Qt::NonModal);
    // A new QProgressDialog shows itself after its minimum duration. reset() stops that timer, so
    // the dialog stays hidden until m_waitNotice runs out.
    m_waitDialog->reset();
    m_waitDialog->hide();
    // Closing the dialog emits canceled just as its button does, so both ways reach the clearer.
    // The window learns the outcome from the clearer's own signals, not from the dialog.
    connect(m_waitDialog, &QProgressDialog::canceled, m_clearer, &DeviceListClearer::cancel);
}

QSize MainWindow::firstSize() const {
    return dialogUnitsToPixels(fontMetrics(), kWidthUnits, kHeightUnits);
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
    // The clear button is a child tool button that exists only once setClearButtonEnabled has run,
    // hence the search for it here.
    for (QToolButton* clear : m_filterField->findChildren<QToolButton*>())
        clear->setAccessibleName(tr("Clear filter"));
    // Wide enough for its placeholder in every language.
    m_filterField->setMinimumWidth(
        std::max(fontMetrics().averageCharWidth() * kFilterMinimumChars,
                 fontMetrics().horizontalAdvance(m_filterField->placeholderText()) +
                     fontMetrics().averageCharWidth() * 6));
    m_filterField->installEventFilter(this);
    label->setBuddy(m_filterField);
    // textChanged also fires when the program changes the text, unlike textEdited, so the clear()
    // behind Esc in eventFilterKeys reaches applyFilter too.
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
    // m_status is read at the click, not now, so the diagnosis gets the current count and whether
    // a search has ended by then.
    connect(m_statusLine, &StatusLine::diagnosisRequested, this, [this] {
        showDiagnosis(this, m_status.lastSearchEnded.isValid(),
                      static_cast<std::size_t>(m_status.listed));
    });
}

void MainWindow::addShortcuts() {
    auto addAction = [this](const QString& text, const QKeySequence& keys, auto slot) {
        auto* action = new QAction(text, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        // The qualified name is needed: the local lambda addAction hides the member function.
        // Adding the action to the window lets its shortcut work whichever of the window's widgets
        // has the focus.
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
        // column is captured by value, as the loop variable is gone when the shortcut fires.
        // Column 0 answers to Ctrl+1, column 3 to Ctrl+4.
        connect(sort, &QAction::triggered, this, [this, column] { sortByColumn(column); });
        QMainWindow::addAction(sort);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    m_logo->setPixmap(logoPixmap(devicePixelRatioF()));
    // A window is shown again after being hidden or minimized; the layout below runs once, so
    // later shows keep the column widths the user has set.
    if (m_laidOut) return;
    m_laidOut = true;
    sizeColumns();
    // A third of a line is added as spacing: a line height of 15 gives 16 + 5 = 21, one of 24
    // gives 32. It is set before updateMinimumSize, which reads it back.
    m_view->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) +
                                                    fontMetrics().height() / 3);
    updateMinimumSize();
    if (width() < minimumWidth() || height() < minimumHeight())
        resize(size().expandedTo(minimumSize()));
    m_programSize = size();
    widenToShowColumns();
}

void MainWindow::sizeColumns() {
    // Every column starts wide enough for its heading and its longest usual text in the
    // window's font, at any font size; the last one takes the rest.
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->horizontalHeader()->resizeSection(column, firstColumnWidth(column));
}

int MainWindow::firstColumnWidth(int column) const {
    const QFontMetrics cells = m_view->fontMetrics();
    const QFontMetrics headings = m_view->horizontalHeader()->fontMetrics();
    const int padding =
        2 * cells.averageCharWidth() + style()->pixelMetric(QStyle::PM_HeaderMargin) * 2;
    // Every heading gets room for the sort arrow, sorted by or not, so moving the arrow to another
    // column doesn't cut off its text.
    const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize) + padding;
    const QString heading = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int icon = column == 0 ? style()->pixelMetric(QStyle::PM_SmallIconSize) + 8 : 0;
    return std::max(
        headings.horizontalAdvance(heading) + arrow,
        cells.horizontalAdvance(DeviceTableModel::longestUsualText(column)) + padding + icon);
}

void MainWindow::widenToShowColumns() {
    if (size() != m_programSize) return;
    const QHeaderView* header = m_view->horizontalHeader();
    const int last = header->count() - 1;
    int columns = 0;
    for (int column = 0; column < last; ++column) columns += header->sectionSize(column);
    if (last >= 0) columns += firstColumnWidth(last);  // not what it stretched to
    // Brings the viewport's width up to date before it is subtracted below.
    centralWidget()->layout()->activate();
    // Room for the scroll bar that many rows bring.
    const int scrollBar = m_view->verticalScrollBar()->isVisible()
                              ? 0
                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    // The difference between window and viewport is everything around the columns, including a
    // visible scroll bar, which is why that one counts as 0 above. With columns of 640, a bar of
    // 16, a window of 655 and a viewport of 610, the width asked for is 701.
    widenWithinScreen(*this, columns + scrollBar + width() - m_view->viewport()->width());
    // Takes the size actually reached, which the screen may have limited, so that a later call
    // still recognizes it as the program's own.
    m_programSize = size();
}

void MainWindow::updateMinimumSize() {
    m_intro->setMinimumWidth(fontMetrics().averageCharWidth() * kIntroMinimumChars);
    m_logo->setMinimumSize(QSize(99, 95));
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    m_view->setMinimumHeight(m_view->horizontalHeader()->sizeHint().height() +
                             rowHeight * kMinimumVisibleRows + 2 * m_view->frameWidth());
    QLayout* layout = centralWidget()->layout();
    // Drops the sizes the layout has cached, so that the minimums just set count in
    // totalMinimumSize.
    layout->invalidate();
    layout->activate();
    const QSize least = layout->totalMinimumSize();
    // The wrapped text needs more lines when the window is at its narrowest.
    const int height = layout->hasHeightForWidth()
                           ? std::max(least.height(), layout->totalHeightForWidth(least.width()))
                           : least.height();
    // If the least size is 400 by 380 but the text wrapped at 400 needs 420, the minimum becomes
    // 400 by 420 and the introduction isn't cut off.
    centralWidget()->setMinimumSize(least.width(), height);
}

}  // namespace zelk
