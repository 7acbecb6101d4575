// History: the change journal (journal/change_journal.h), newest first, with a filter over
// every column, Copy, and Undo Change for a change the device accepted (the Set IP Address
// dialog then opens with the settings before it).
//
// Threads: UI thread. The journal is a small local file, read when the dialog opens.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "journal/change_journal.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zelk {

class HistoryDialog : public QDialog {
    Q_OBJECT

  public:
    // journalPath: the journal shown (tests give one of their own).
    explicit HistoryDialog(QWidget* parent = nullptr,
                           std::string journalPath = changeJournalPath());

    QTableWidget* table() const { return m_table; }
    QLineEdit* filterField() const { return m_filter; }
    QPushButton* undoButton() const { return m_undo; }
    // The entry Undo Change was pressed for (the dialog is then accepted).
    const ChangeEntry* undoChosen() const { return m_undoChosen ? &*m_undoChosen : nullptr; }
    // The shown rows (or the selected ones) as tab-separated text under the headings.
    QString copiedText() const;
    void copyRows() const;

  private:
    QLayout* buildFilterRow();
    void buildTable();
    // What the dialog says of the journal's reading, or nothing when all is well.
    QString problemText(const JournalContents& journal, const std::string& journalPath) const;
    QWidget* buildButtons();
    void applyFilter(const QString& text);
    void updateUndo();
    const ChangeEntry* currentEntry() const;

    std::vector<ChangeEntry> m_entries;  // newest first, as the rows
    QLineEdit* m_filter;
    QTableWidget* m_table;
    QLabel* m_problems;
    QPushButton* m_undo;
    std::optional<ChangeEntry> m_undoChosen;
};

}  // namespace zelk
