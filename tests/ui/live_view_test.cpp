// The live view and the device book in the window, with the real worker against the
// simulator: a device plugged in is "New", one unplugged "not seen since", one moved shows
// where it was; auto refresh and its pause during an action; labels and notes kept by MAC
// across a restart, in the filter, and a damaged book kept aside.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFont>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <regex>

#include "book/book_file.h"
#include "program_fixture.h"
#include "ui/auto_refresh.h"
#include "ui/device_book_keeper.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

json device(int last, const char* ip, const char* name) {
    return {{"mac", macText(static_cast<unsigned>(last))},
            {"ip", ip},
            {"mask", "255.0.0.0"},
            {"gateway", "127.0.0.1"},
            {"name", name}};
}

// A column of the row showing the device, as the view shows it (a role of that cell).
QString cellOf(const MainWindow& window, unsigned macLast, int column, int role = Qt::DisplayRole) {
    const DeviceFilterModel& rows = window.shownRows();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.index(row, ColumnMac).data().toString().toStdString() == macText(macLast))
            return rows.index(row, column).data(role).toString();
    return QStringLiteral("(not listed)");
}

// Greyed: the row's text has a colour of its own (the palette's disabled text).
bool greyed(const MainWindow& window, unsigned macLast) {
    const DeviceFilterModel& rows = window.shownRows();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.index(row, ColumnMac).data().toString().toStdString() == macText(macLast))
            return rows.index(row, ColumnName).data(Qt::ForegroundRole).isValid();
    return false;
}

std::string seenOf(const MainWindow& window, unsigned macLast) {
    return cellOf(window, macLast, ColumnSeen).toStdString();
}

int rowOfMac(const MainWindow& window, unsigned macLast) {
    const DeviceFilterModel& rows = window.shownRows();
    for (int row = 0; row < rows.rowCount(); ++row)
        if (rows.index(row, ColumnMac).data().toString().toStdString() == macText(macLast))
            return row;
    return -1;
}

class LiveViewTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::remove_all(std::filesystem::path(defaultBookPath()).parent_path());
    }
    // Refresh as the user clicks it, and the end of its search.
    bool refreshAndWait() {
        const long before = window().rebuildCount();
        button(window(), "refreshButton")->click();
        return waitUntil([&] { return window().rebuildCount() > before; });
    }
    std::string status() { return window().statusLine()->text().toStdString(); }
};

TEST_F(LiveViewTest,
       APluggedInDeviceIsNewAnUnpluggedOneNotSeenSinceAndAMovedOneShowsItsOldAddress) {
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.1", "Hall"), device(2, "127.1.0.2", "Workshop")}}}));
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(seenOf(window(), 1), "");  // the first search compares with nothing

    SimulatorProcess plugged;
    ASSERT_TRUE(plugged.startWithConfig({{"devices", {device(3, "127.1.0.3", "Yard")}}}));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(rowsOf(window()).size(), 3u);
    EXPECT_EQ(seenOf(window(), 3), "New");
    EXPECT_EQ(seenOf(window(), 1), "");
    // In bold in every column, so that it shows whatever the list is scrolled to.
    const DeviceFilterModel& rows = window().shownRows();
    const QVariant font = rows.index(rowOfMac(window(), 3), ColumnAddress).data(Qt::FontRole);
    ASSERT_TRUE(font.isValid());
    EXPECT_TRUE(font.value<QFont>().bold());
    EXPECT_FALSE(rows.index(rowOfMac(window(), 1), ColumnAddress).data(Qt::FontRole).isValid());
    EXPECT_NE(status().find("1 new, 0 not answering"), std::string::npos) << status();

    // Unplugged; and the first device comes back on another address.
    plugged.stop();
    m_sim.stop();
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.9", "Hall"), device(2, "127.1.0.2", "Workshop")}}}));
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(rowsOf(window()).size(), 3u);
    EXPECT_TRUE(std::regex_match(seenOf(window(), 3),
                                 std::regex("not seen since [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << seenOf(window(), 3);
    EXPECT_TRUE(greyed(window(), 3));
    EXPECT_FALSE(greyed(window(), 1));
    EXPECT_EQ(seenOf(window(), 1), "Changed");
    EXPECT_NE(cellOf(window(), 1, ColumnName, Qt::ToolTipRole)
                  .toStdString()
                  .find("Before: address 127.1.0.1"),
              std::string::npos);
    EXPECT_NE(status().find("0 new, 1 not answering"), std::string::npos) << status();
    // A device that does not answer takes no action.
    clickRow(window(), rowOfMac(window(), 3));
    EXPECT_FALSE(button(window(), "setIpButton")->isEnabled());
    clickRow(window(), rowOfMac(window(), 1));
    EXPECT_TRUE(button(window(), "setIpButton")->isEnabled());

    // The user's next Refresh lets the unplugged device go; the selection stays by MAC.
    ASSERT_TRUE(refreshAndWait());
    EXPECT_EQ(rowsOf(window()).size(), 2u);
    EXPECT_EQ(seenOf(window(), 1), "");
    EXPECT_EQ(selectedMac(window()), macText(1));
}

TEST_F(LiveViewTest, AutoRefreshSearchesAgainKeepsTheRowsAndPausesDuringAnAction) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "Hall")}}}));
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(1));
    AutoRefresh& automatic = window().autoRefresh();
    EXPECT_FALSE(automatic.checkBox()->isChecked());  // off by default
    EXPECT_EQ(automatic.interval(), 30s);
    automatic.setIntervalForTest(300ms);
    const auto requests = [&] { return m_sim.linesContaining("DiscoveryRequest").size(); };
    const std::size_t before = requests();
    automatic.checkBox()->click();
    ASSERT_TRUE(waitUntil([&] { return requests() >= before + 2; }, 10s));
    // Searches that ran by themselves leave the rows in place.
    EXPECT_EQ(rowsOf(window()).size(), 1u);

    // While the Set IP Address dialog is open, no search starts.
    std::size_t duringAction = 0, atStart = 0;
    ModalAnswer answer([&](QWidget& dialog) {
        drainEvents();
        atStart = requests();
        QTest::qWait(1500);
        duringAction = requests() - atStart;
        EXPECT_FALSE(automatic.isRunning());
        static_cast<QDialog&>(dialog).reject();
    });
    clickRow(window(), 0);
    button(window(), "setIpButton")->click();
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }, 10s));
    EXPECT_EQ(duringAction, 0u);
    // And after it they go on.
    const std::size_t after = requests();
    EXPECT_TRUE(waitUntil([&] { return requests() > after; }, 10s));
    automatic.checkBox()->click();
    EXPECT_FALSE(automatic.isRunning());
}

TEST_F(LiveViewTest, ALabelTypedWithF2IsKeptByMacAndShownAfterARestart) {
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"devices", {device(1, "127.1.0.1", "Hall"), device(2, "127.1.0.2", "Workshop")}}}));
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(2));
    ASSERT_TRUE(activate(&window()));
    clickRow(window(), rowOfMac(window(), 2));
    QTableView* view = window().deviceView();
    view->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == view; }, 2s));
    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor->parentWidget() == view->viewport();
        },
        2s))
        << "F2 opened no editor";
    QTest::keyClicks(editor, "Rack 3");
    // The book changes and a search ends while the user types: what is typed stays.
    window().deviceBook().change([](DeviceBook& book) {
        book.setNote({0x02, 0x5A, 0, 0, 0, 1}, "x");
    });
    ASSERT_TRUE(window().deviceBook().waitUntilWritten(5s));
    deliverPass(window(),
                {testDevice(1, "127.1.0.1", "Hall", 1), testDevice(2, "127.1.0.2", "Workshop", 1)});
    drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text().toStdString(), "Rack 3");
    {
        // The Enter that ends the editing must not go on to configure the device (whose
        // browser launch would end in a box here).
        ModalAnswer noBox([](QWidget& box) {
            ADD_FAILURE() << "Enter after the label opened " << box.metaObject()->className();
            box.close();
        });
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(waitUntil([&] { return noBox.answered(); }, 1500ms));
    }
    EXPECT_EQ(cellOf(window(), 2, ColumnLabel).toStdString(), "Rack 3");

    // The note through the row's menu.
    ModalAnswer answer([](QWidget& dialog) {
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue(QStringLiteral("key in\nthe drawer"));
        input->accept();
    });
    window().editNoteOfSelectedDevice();
    EXPECT_TRUE(answer.answered());
    EXPECT_NE(cellOf(window(), 2, ColumnName, Qt::ToolTipRole)
                  .toStdString()
                  .find("Note: key in\nthe drawer"),
              std::string::npos);

    // The filter finds it by its label.
    window().filterField()->setText(QStringLiteral("rack"));
    EXPECT_EQ(macColumn(window()), std::vector{macText(2)});
    window().filterField()->clear();
    ASSERT_TRUE(window().deviceBook().waitUntilWritten(5s));

    // A window started afresh reads it from the file.
    MainWindow again;
    ASSERT_TRUE(again.deviceBook().waitUntilWritten(5s));
    deliverPass(again, {testDevice(1, "127.1.0.1", "Hall", 1), testDevice(2, "127.1.0.2", "W", 1)});
    EXPECT_EQ(cellOf(again, 2, ColumnLabel).toStdString(), "Rack 3");
    EXPECT_EQ(cellOf(again, 1, ColumnLabel).toStdString(), "");
    DeviceBook book;
    ASSERT_EQ(BookFile(defaultBookPath()).read(book).result, BookRead::Result::Ok);
    EXPECT_EQ(book.labelOf(testMac(2)), "Rack 3");
    EXPECT_EQ(book.noteOf(testMac(2)), "key in\nthe drawer");
}

TEST_F(LiveViewTest, TheBookRemembersDevicesOfEarlierRunsAndADamagedOneIsKeptAside) {
    // An earlier run saw device 7.
    {
        DeviceBook earlier;
        earlier.recordSeen(testDevice(7, "127.1.0.7", "Cellar", 1), 1798180000, "");
        earlier.setLabel(testMac(7), "spare");
        ASSERT_EQ(BookFile(defaultBookPath()).write(earlier), "");
    }
    {
        MainWindow window;
        ASSERT_TRUE(window.deviceBook().waitUntilWritten(5s));
        deliverPass(window, {testDevice(1, "127.1.0.1", "Hall", 1)});
        EXPECT_EQ(rowsOf(window).size(), 1u);
        window.rememberedBox()->click();
        ASSERT_EQ(rowsOf(window).size(), 2u);
        EXPECT_TRUE(
            cellOf(window, 7, ColumnSeen).startsWith(QStringLiteral("last seen 2026-12-25")))
            << cellOf(window, 7, ColumnSeen).toStdString();
        EXPECT_EQ(cellOf(window, 7, ColumnLabel).toStdString(), "spare");
        EXPECT_TRUE(greyed(window, 7));
        EXPECT_FALSE(greyed(window, 1));
    }

    // A damaged file: told once, kept aside, and the window goes on with a new book.
    std::ofstream(defaultBookPath()) << "{\"format\": 1, \"devices\": [{";
    MainWindow window;
    ASSERT_TRUE(window.deviceBook().waitUntilWritten(5s));
    drainEvents();
    auto* box = window.findChild<QMessageBox*>(QStringLiteral("bookProblem"));
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text().toStdString().find("kept as " + defaultBookPath() + ".damaged-"),
              std::string::npos)
        << box->text().toStdString();
    box->accept();
    deliverPass(window, {testDevice(1, "127.1.0.1", "Hall", 1)});
    ASSERT_TRUE(window.deviceBook().waitUntilWritten(5s));
    DeviceBook book;
    ASSERT_EQ(BookFile(defaultBookPath()).read(book).result, BookRead::Result::Ok);
    EXPECT_EQ(book.size(), 1u);
}

// A search's recording waits until its rows are painted, or, when the window is not shown
// and no paint comes, a moment longer: either way it reaches the book without anyone
// waiting for the file.
TEST_F(LiveViewTest, ASearchReachesTheBookOnceItsRowsArePaintedOrWithoutAPaint) {
    for (const bool shown : {true, false}) {
        std::filesystem::remove_all(std::filesystem::path(defaultBookPath()).parent_path());
        MainWindow window;
        if (shown) window.show();
        ASSERT_TRUE(window.deviceBook().waitUntilWritten(5s));
        deliverPass(window, {testDevice(1, "127.1.0.1", "Hall", 1)});
        EXPECT_TRUE(
            waitUntil([&] { return window.deviceBook().book().find(testMac(1)).has_value(); }, 5s))
            << (shown ? "shown" : "hidden");
    }
}

// The window's book without a window: a search goes to the file on the book's thread, and
// a file another program replaced meanwhile is read again, not written over.
class BookKeeperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelk-keeper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_path = (m_root / "devices.json").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    static std::shared_ptr<const std::vector<DeviceRecord>> search(
        std::vector<DeviceRecord> devices) {
        return std::make_shared<const std::vector<DeviceRecord>>(std::move(devices));
    }
    std::filesystem::path m_root;
    std::string m_path;
};

TEST_F(BookKeeperTest, ASearchIsRecordedWithWhatAnotherProgramWroteMeanwhile) {
    DeviceBookKeeper keeper(m_path);
    keeper.recordSearch(search({testDevice(1, "127.1.0.1", "Hall", 1)}), 1798180000, "");
    ASSERT_TRUE(keeper.waitUntilWritten(5s));
    ASSERT_TRUE(keeper.book().find(testMac(1)));

    const MacAddress second = testMac(2);
    DeviceBook other;
    ASSERT_TRUE(BookFile(m_path)
                    .update([&](DeviceBook& b) { b.setNote(second, "from zelkctl"); }, other)
                    .written);
    keeper.change([](DeviceBook& b) { b.setLabel(testMac(1), "Rack"); });
    keeper.recordSearch(search({testDevice(3, "127.1.0.3", "Yard", 1)}), 1798180100, "");
    ASSERT_TRUE(keeper.waitUntilWritten(5s));

    DeviceBook file;
    ASSERT_EQ(BookFile(m_path).read(file).result, BookRead::Result::Ok);
    EXPECT_EQ(file, keeper.book());
    EXPECT_EQ(file.noteOf(second), "from zelkctl");
    EXPECT_EQ(file.labelOf(testMac(1)), "Rack");
    ASSERT_TRUE(file.find(testMac(3)));
    EXPECT_EQ(file.find(testMac(3))->lastSeen, 1798180100);
}

// Held searches wait for their release (or a wait for the file) and then go in their order.
TEST_F(BookKeeperTest, HeldSearchesWaitForTheirReleaseAndKeepTheirOrder) {
    DeviceBookKeeper keeper(m_path);
    ASSERT_TRUE(keeper.waitUntilWritten(5s));
    keeper.holdSearches();
    keeper.recordSearch(search({testDevice(1, "127.1.0.1", "Hall", 1)}), 1798180000, "");
    keeper.recordSearch(search({testDevice(1, "127.1.0.1", "Hall 2", 1)}), 1798180100, "");
    QTest::qWait(200);
    EXPECT_FALSE(std::filesystem::exists(m_path)) << "a held search was written";
    keeper.releaseSearches();
    ASSERT_TRUE(waitUntil([&] { return keeper.book().find(testMac(1)).has_value(); }, 5s));
    EXPECT_EQ(keeper.book().find(testMac(1))->name, "Hall 2");
    EXPECT_EQ(keeper.book().find(testMac(1))->lastSeen, 1798180100);

    keeper.holdSearches();
    keeper.recordSearch(search({testDevice(3, "127.1.0.3", "Yard", 1)}), 1798180200, "");
    ASSERT_TRUE(keeper.waitUntilWritten(5s));
    DeviceBook file;
    ASSERT_EQ(BookFile(m_path).read(file).result, BookRead::Result::Ok);
    EXPECT_TRUE(file.find(testMac(3)));
}

TEST_F(BookKeeperTest, ABookThatCannotBeReadIsLeftAloneAndTheSearchStillShows) {
    const std::string newer = "{\"format\": 99, \"devices\": []}\n";
    std::ofstream(m_path) << newer;
    DeviceBookKeeper keeper(m_path);
    ASSERT_TRUE(keeper.waitUntilWritten(5s));
    keeper.recordSearch(search({testDevice(1, "127.1.0.1", "Hall", 1)}), 1798180000, "");
    ASSERT_TRUE(keeper.waitUntilWritten(5s));
    const std::optional<BookEntryView> seen = keeper.book().find(testMac(1));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "Hall");
    std::ifstream in(m_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), newer);
}

}  // namespace
}  // namespace zelk::test
