// The main window's list actions: the row menu, copying rows and saving the list
// (main_window.h).
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "ui/device_book_keeper.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/product_info.h"
#include "ui/tab_separated_rows.h"

namespace zelk {

// Find and Save are added to the window and Copy to the table, because a shortcut works only while
// its action belongs to a widget, and its context is judged from that widget.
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
    // An open label editor keeps its own Ctrl+C too: this context asks for the focus on the table
    // itself, not on a child of it.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &MainWindow::copySelectedRows);
    m_view->addAction(copy);
}

// The row counts in the filter's order, and is negative where the click met no row; the menu still
// opens then, with the device entries disabled.
void MainWindow::showRowMenu(int row, const QPoint& at) {
    // A click inside a selection of several rows keeps that selection; a click on a row outside it
    // selects that row instead.
    if (row >= 0 && !m_view->selectionModel()->isRowSelected(row, {})) selectRow(row);
    if (row >= 0) {
        // The row the menu is for becomes the current one: its entries act on it.
        m_view->selectionModel()->setCurrentIndex(m_filter->index(row, 0),
                                                  QItemSelectionModel::NoUpdate);
    }
    // Null when the row holds no device; the entries that need one are then disabled rather than
    // left out.
    const DeviceRecord* device = m_filter->deviceAt(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    // popup() below returns at once, so the menu has to outlive this call and deletes itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The Configure button's state and tooltip are reused, so that the menu never offers an action
    // the button refuses and gives the same reason for it.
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
    // Read now and captured by value: the menu does not block, so the rows may be rebuilt while it
    // is open, and the address copied is still the one it was opened on.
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
    // Depends on the whole list, not on the row or the filter, so it can be used from the empty
    // area below the rows as well.
    menu->addAction(tr("Save list..."), this, &MainWindow::saveList)
        ->setEnabled(!m_model->devices().empty());
    menu->popup(m_view->viewport()->mapToGlobal(at));
}

void MainWindow::copyText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void MainWindow::copySelectedRows() {
    QList<int> rows;
    // A row without a device, such as a placeholder, can be selected but gives nothing to copy.
    for (int row : selectedRows())
        if (m_filter->deviceAt(row)) rows.append(row);
    // With nothing to copy the clipboard keeps what it had.
    if (!rows.isEmpty()) copyText(tabSeparatedRows(*m_filter, rows));
}

// Walks the model rather than the filter: the rows come in the sorted order, but those the filter
// hides are included. With 50 devices listed and 3 shown, 50 are returned.
std::vector<DeviceRecord> MainWindow::listedDevicesInShownOrder() const {
    std::vector<DeviceRecord> devices;
    devices.reserve(m_model->devices().size());
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (const DeviceRecord* device = m_model->deviceAt(row)) devices.push_back(*device);
    return devices;
}

void MainWindow::saveList() {
    // The menu entry is disabled for an empty list, but the shortcut is not, so it is checked here
    // as well.
    if (m_model->devices().empty()) return;
    // These translated texts are also what the chosen filter is compared with below, so both uses
    // must share the same variables.
    const QString csv = tr("CSV files (*.csv)");
    const QString json = tr("JSON files (*.json)");
    QFileDialog dialog(this, tr("Save list"));
    dialog.setObjectName(QStringLiteral("saveListDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({csv, json});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The dialog adds the default suffix to a name typed without one, so the suffix has to follow
    // the filter. Capturing by reference holds because the dialog is declared after the texts and
    // is gone before them.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(filter == json ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    dialog.selectFile(QStringLiteral("devices.csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const DeviceListFormat chosen =
        dialog.selectedNameFilter() == json ? DeviceListFormat::Json : DeviceListFormat::Csv;
    const QString path = dialog.selectedFiles().first();
    // The devices are gathered only now, after the dialog's event loop: a search that ended while
    // it was open is in the saved list.
    saveListTo(path, deviceListFormatFor(path, chosen));
}

// Returns false only after the user has been told of the failure, so a caller has no message of
// its own to show.
bool MainWindow::saveListTo(const QString& path, DeviceListFormat format) {
    const DeviceBook& book = m_book->book();
    const std::optional<QString> failure = saveDeviceList(
        path, listedDevicesInShownOrder(), format,
        [&book](const MacAddress& mac) {
            // Labels and notes are not part of the device records; they are looked up in the book
            // by MAC address.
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

}  // namespace zelk
