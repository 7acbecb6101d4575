/*
 * Lists the entries of the change journal in a table, last one read first, with a text filter, a
 * copy command and a choice of one change to undo. The constructor reads the journal, builds the
 * widgets from it and only then connects them. Table row r shows m_entries[r], and filtering hides
 * rows without removing them, so a row number leads straight back to its entry. The dialog undoes
 * nothing itself: it stores the chosen entry and closes as accepted.
 */
#include "ui/history_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "export/device_text.h"
#include "protocol/address_text.h"
#include "protocol/device_record.h"
#include "ui/address_strings.h"

namespace zelk {
namespace {

// The order is shared by the heading labels and the cells array in buildTable, so a new column has
// to go into all three at the same place. Columns comes last and is therefore the count.
enum Column { TimeColumn, MacColumn, NameColumn, BeforeColumn, AfterColumn, ResultColumn, Columns };

QString settingsText(const JournalAddresses& a) {
    return HistoryDialog::tr("%1, mask %2, gateway %3")
        .arg(ipv4QString(a.ip), ipv4QString(a.mask), ipv4QString(a.gateway));
}

// Only an unverified result looks at e.seen: empty means no answer, otherwise the text seen is
// named. A result word not known here is shown as it stands in the journal, after visibleText.
QString resultText(const ChangeEntry& e) {
    if (e.result == change_result::kVerified) return HistoryDialog::tr("verified");
    if (e.result == change_result::kUnverified)
        return e.seen.empty() ? HistoryDialog::tr("unverified: does not answer any more")
                              : HistoryDialog::tr("unverified: answers with %1")
                                    .arg(QString::fromStdString(visibleText(e.seen)));
    if (e.result == change_result::kRefused) return HistoryDialog::tr("refused");
    if (e.result == change_result::kNoAnswer) return HistoryDialog::tr("no answer");
    if (e.result == change_result::kCancelled) return HistoryDialog::tr("not known (cancelled)");
    if (e.result == change_result::kConflict) return HistoryDialog::tr("conflicting answers");
    return QString::fromStdString(visibleText(e.result));
}

}  // namespace

HistoryDialog::HistoryDialog(QWidget* parent, std::string journalPath) : QDialog(parent) {
    setWindowTitle(tr("History"));
    JournalContents journal = readChangeJournal(journalPath);
    // Only the entries are moved out; the journal's error and problems are still needed by
    // problemText below. The entries must be in place and reversed before buildTable, which sizes
    // and fills the table from them.
    m_entries = std::move(journal.entries);
    std::reverse(m_entries.begin(), m_entries.end());

    QLayout* filterRow = buildFilterRow();
    buildTable();
    m_problems = new QLabel;
    m_problems->setTextFormat(Qt::PlainText);
    m_problems->setWordWrap(true);
    const QString problems = problemText(journal, journalPath);
    m_problems->setText(problems);
    m_problems->setVisible(!problems.isEmpty());
    QWidget* buttons = buildButtons();

    auto* layout = new QVBoxLayout(this);
    // The table, label and rows were made without a parent; adding them to this layout gives them
    // to the dialog, which then deletes them.
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_problems);
    layout->addWidget(buttons);

    // Connected only now because applyFilter needs the table and updateUndo needs the Undo button.
    connect(m_filter, &QLineEdit::textChanged, this, &HistoryDialog::applyFilter);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &HistoryDialog::updateUndo);
    if (!m_entries.empty()) m_table->selectRow(0);
    // Called directly too, since an empty journal selects no row and sends no selection signal;
    // the button is then disabled here.
    updateUndo();
    m_filter->setFocus(Qt::OtherFocusReason);
}

QLayout* HistoryDialog::buildFilterRow() {
    auto* filterLabel = new QLabel(tr("&Filter:"));
    m_filter = new QLineEdit;
    m_filter->setAccessibleName(tr("Filter changes"));
    m_filter->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filter);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter, 1);

    return filterRow;
}

// Sorting stays off, because currentEntry uses the row number as an index into m_entries. Every
// cell gets an item, which lets applyFilter and copiedText use item() without a null check.
void HistoryDialog::buildTable() {
    m_table = new QTableWidget(static_cast<int>(m_entries.size()), Columns);
    m_table->setAccessibleName(tr("Changes"));
    m_table->setHorizontalHeaderLabels(
        {tr("Time"), tr("MAC Address"), tr("Name"), tr("Before"), tr("After"), tr("Result")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < static_cast<int>(m_entries.size()); ++r) {
        const ChangeEntry& e = m_entries[r];
        const QString cells[Columns] = {QString::fromStdString(visibleText(e.time)),
                                        macQString(e.mac),
                                        QString::fromStdString(visibleText(e.name)),
                                        settingsText(e.before),
                                        settingsText(e.after),
                                        resultText(e)};
        for (int c = 0; c < Columns; ++c) m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_table->setWordWrap(false);
    m_table->resizeColumnsToContents();
    // Wide enough for every column, within reason; a narrower screen scrolls.
    const int wanted = m_table->horizontalHeader()->length() + 4 * m_table->frameWidth() +
                       m_table->verticalScrollBar()->sizeHint().width() + 8;
    // With characters 7 wide the lower bound is 560: columns needing 926 in all give 926, and
    // columns needing 1600 give 1400.
    m_table->setMinimumSize(std::clamp(wanted, fontMetrics().averageCharWidth() * 80, 1400),
                            fontMetrics().height() * 14);
}

// Gives the first that applies: the read error, the count of unreadable lines, or the note that
// nothing is recorded. It tests m_entries, since the constructor has already moved the entries out
// of the journal. An empty result hides the label.
QString HistoryDialog::problemText(const JournalContents& journal,
                                   const std::string& journalPath) const {
    if (!journal.error.empty()) return QString::fromStdString(journal.error);
    if (!journal.problems.empty())
        return tr("%n line(s) of %1 could not be read and are left out.", "",
                  static_cast<int>(journal.problems.size()))
            .arg(QString::fromStdString(journalPath));
    if (m_entries.empty())
        return tr("No change has been made yet (%1).").arg(QString::fromStdString(journalPath));
    return {};
}

QWidget* HistoryDialog::buildButtons() {
    auto* buttons = new QDialogButtonBox;
    auto* copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_undo = buttons->addButton(tr("&Undo Change..."), QDialogButtonBox::ActionRole);
    auto* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, &HistoryDialog::copyRows);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (const ChangeEntry* entry = currentEntry()) {
            // Copied before accept() so that the choice outlasts the dialog's closing. The entry
            // is looked up again at the click, and with none current nothing happens.
            m_undoChosen = *entry;
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* copyKey = new QShortcut(QKeySequence::Copy, m_table);
    // Works only while the table itself has the focus, so the copy key in the filter field still
    // copies the field's own text.
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &HistoryDialog::copyRows);

    return buttons;
}

void HistoryDialog::applyFilter(const QString& text) {
    // Surrounding blanks are ignored, so a filter of spaces alone shows every row. Otherwise a row
    // stays if one of its cells contains the text, in either case.
    const QString wanted = text.trimmed();
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool shown = wanted.isEmpty();
        for (int c = 0; c < Columns && !shown; ++c)
            shown = m_table->item(r, c)->text().contains(wanted, Qt::CaseInsensitive);
        m_table->setRowHidden(r, !shown);
    }
    // Hiding a row need not change the selection, so no signal can be relied on to update the
    // button.
    updateUndo();
}

// Null when nothing is selected or the filter hides the selected row, so a change out of sight
// cannot be undone. The pointer goes into m_entries and holds only while that list is unchanged.
const ChangeEntry* HistoryDialog::currentEntry() const {
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int row = selected.front()->row();
    if (m_table->isRowHidden(row)) return nullptr;
    return &m_entries[row];
}

void HistoryDialog::updateUndo() {
    const ChangeEntry* entry = currentEntry();
    m_undo->setEnabled(entry && changeAccepted(*entry));
}

// Two or more visible selected rows are copied alone; otherwise all visible rows are. Of 5 rows
// with 2 filtered out, one selected row still copies 3. The constructor selects a row by itself,
// so a single one does not count as a choice.
QString HistoryDialog::copiedText() const {
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (!m_table->isRowHidden(index.row())) rows << index.row();
    if (rows.size() <= 1) {
        rows.clear();
        for (int r = 0; r < m_table->rowCount(); ++r)
            if (!m_table->isRowHidden(r)) rows << r;
    }
    // The selection may list rows in another order than the table shows them.
    std::sort(rows.begin(), rows.end());
    auto line = [](QStringList cells) {
        // A tab or line break inside a cell would shift the columns or split the row when pasted,
        // so each becomes a space.
        for (QString& cell : cells) cell.replace(u'\t', u' ').replace(u'\n', u' ');
        return cells.join(u'\t') + u'\n';
    };
    QStringList heading;
    for (int c = 0; c < Columns; ++c) heading << m_table->horizontalHeaderItem(c)->text();
    QString text = line(heading);
    for (int r : rows) {
        QStringList cells;
        for (int c = 0; c < Columns; ++c) cells << m_table->item(r, c)->text();
        text += line(cells);
    }
    return text;
}

void HistoryDialog::copyRows() const {
    QApplication::clipboard()->setText(copiedText());
}

}  // namespace zelk
