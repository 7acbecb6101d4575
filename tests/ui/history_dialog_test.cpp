// History: the journal's changes newest first, the filter, Copy and which change Undo takes.
#include "ui/history_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "journal/change_journal.h"

namespace zelk {
namespace {

// Tests the history dialog against a journal file in a temporary directory. change() makes an
// entry, appendChange writes it to the file, and a HistoryDialog built on the same path shows it,
// so the entries have to be written before the dialog is made. Row numbers in the checks count
// from the newest entry and stay the same under the filter, which hides rows without removing
// them. The digit passed as last goes into both the minute and the MAC address, and has to stay
// below 10 for the time to be well formed.
ChangeEntry change(std::uint8_t last, const char* name, const char* result) {
    ChangeEntry e;
    e.time = "2026-12-25T08:0" + std::to_string(last) + ":00+00:00";
    e.mac = {2, 0x5A, 0, 0, 0, last};
    e.name = name;
    e.before = {0x0100017F, 0x000000FF, 0x0100007F};
    e.after = {0x0900017F, 0x000000FF, 0x0100007F};
    e.result = result;
    e.via = "test";
    return e;
}

TEST(HistoryDialogTest, ListsNewestFirstFiltersCopiesAndUndoesOnlyAcceptedChanges) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("changes.jsonl").toStdString();
    std::string error;
    // Written oldest first, the entries appear reversed: Gate in row 0, Workshop in row 1, Hall in
    // row 2.
    ASSERT_TRUE(appendChange(change(1, "Hall", "verified"), error, path));
    ASSERT_TRUE(appendChange(change(2, "Workshop\tA", "refused"), error, path));
    ASSERT_TRUE(appendChange(change(3, "Gate", "unverified"), error, path));

    HistoryDialog dialog(nullptr, path);
    QTableWidget* table = dialog.table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 2)->text(), "Gate");
    EXPECT_EQ(table->item(2, 2)->text(), "Hall");
    EXPECT_EQ(table->item(2, 3)->text(), "127.1.0.1, mask 255.0.0.0, gateway 127.0.0.1");
    EXPECT_EQ(table->item(2, 4)->text(), "127.1.0.9, mask 255.0.0.0, gateway 127.0.0.1");
    EXPECT_EQ(table->item(0, 5)->text(), "unverified: does not answer any more");

    // The newest, unverified, may be undone; a refusal changed nothing to undo.
    EXPECT_TRUE(dialog.undoButton()->isEnabled());
    table->selectRow(1);
    EXPECT_FALSE(dialog.undoButton()->isEnabled());

    // Typed in lower case, it still has to find "Hall".
    QTest::keyClicks(dialog.filterField(), "hall");
    EXPECT_FALSE(table->isRowHidden(2));
    EXPECT_TRUE(table->isRowHidden(0));
    EXPECT_TRUE(table->isRowHidden(1));
    table->selectRow(2);
    // Each line ends with a newline, so two of them mean two lines; a third would mean that a
    // hidden row was copied.
    EXPECT_EQ(dialog.copiedText().count(u'\n'), 2);  // the heading and Hall
    EXPECT_TRUE(dialog.copiedText().startsWith("Time\tMAC Address\tName\tBefore\tAfter\tResult\n"));

    // With the filter empty the copy takes in Workshop too, although Hall's row was the one
    // selected: what is shown decides, not the selection.
    dialog.filterField()->clear();
    dialog.copyRows();
    EXPECT_THAT(QApplication::clipboard()->text().toStdString(),
                ::testing::HasSubstr("\tWorkshop\\tA\t"));  // a tab in a name is shown, not obeyed

    table->selectRow(2);
    QTest::mouseClick(dialog.undoButton(), Qt::LeftButton);
    // Has to stop the test on null, as the next line dereferences the pointer.
    ASSERT_NE(dialog.undoChosen(), nullptr);
    EXPECT_EQ(dialog.undoChosen()->name, "Hall");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(HistoryDialogTest, SaysWhatItCouldNotRead) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("changes.jsonl").toStdString();
    {
        std::string error;
        ASSERT_TRUE(appendChange(change(1, "Hall", "verified"), error, path));
        // The broken line is appended directly, because appendChange would write a whole entry.
        // fclose flushes it to the file before the dialog reads it.
        FILE* f = std::fopen(path.c_str(), "a");
        std::fputs("{\"cut\n", f);
        std::fclose(f);
    }
    HistoryDialog dialog(nullptr, path);
    EXPECT_EQ(dialog.table()->rowCount(), 1);
    // The message may be in any of the dialog's labels, so all are searched, and |= keeps a match
    // once found.
    bool told = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        told |= label->text().contains("1 line(s) of") && label->text().contains("left out");
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace zelk
