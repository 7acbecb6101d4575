// What the main window remembers between runs (its geometry, sorted column and direction,
// column widths), kept apart from the settings file; its first widths at any font size; and
// sorting from the keyboard.
#include "ui/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "settings/settings_path.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

// Each test gets its own state directory: XDG_STATE_HOME points into a temporary folder while the
// test runs, so nothing a test saves lands in the user's real state or is found by the next test.
class WindowStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_state.isValid());
        // The old value must be read before the next line overwrites it; TearDown puts it back.
        m_oldState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        emptyDeviceList();
    }
    void TearDown() override {
        qputenv("XDG_STATE_HOME", m_oldState);
        drainEvents();
    }
    // Device 1 is named "b" and device 2 "a", so ordering by name is the reverse of ordering by
    // address or MAC, and a sort by name shows in the row order.
    std::unique_ptr<MainWindow> openWindow() {
        auto window = std::make_unique<MainWindow>();
        window->setCloseHandler([] {});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        deliverPass(*window,
                    {testDevice(1, "127.0.0.1", "b", 1), testDevice(2, "127.0.0.2", "a", 16)});
        return window;
    }
    static int width(MainWindow& window, int column) {
        return window.deviceView()->horizontalHeader()->sectionSize(column);
    }

    // The directory is deleted with the fixture object, which happens after TearDown has pointed
    // the variable elsewhere.
    QTemporaryDir m_state;
    QByteArray m_oldState;
};

// Two windows live one after the other, standing in for two runs: the first is changed, saved and
// destroyed before the second opens, so only the file can carry the values across.
TEST_F(WindowStateTest, SizeSortAndWidthsComeBackAtTheNextStart) {
    {
        auto window = openWindow();
        // The change is relative to the opening size, so the later check holds whatever size the
        // platform gives a new window.
        window->resize(window->width() + 120, window->height() + 80);
        window->sortBy(ColumnName, Qt::DescendingOrder);
        window->deviceView()->horizontalHeader()->resizeSection(ColumnMac, 260);
        drainEvents();
        saveWindowState(*window);
    }
    const QString path = QString::fromStdString(windowStatePath());
    EXPECT_TRUE(path.startsWith(m_state.path() + "/zelk-node-setup/")) << path.toStdString();
    struct stat file {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &file), 0);
    // The mask drops the file type bits and keeps the permissions: the owner may read and write,
    // nobody else anything.
    EXPECT_EQ(file.st_mode & 0777, 0600u);

    auto window = openWindow();
    // Taken before restoring, as the base for the comparison: a window that opens at 800 by 500
    // must come back at 920 by 580.
    const QSize first = window->size();
    restoreWindowState(*window);
    drainEvents();
    EXPECT_EQ(window->size(), first + QSize(120, 80));
    EXPECT_EQ(window->model().sortColumn(), ColumnName);
    EXPECT_EQ(window->model().sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(window->deviceView()->horizontalHeader()->sortIndicatorSection(), ColumnName);
    EXPECT_EQ(window->deviceView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Names descending are b, a, which is device 1 and then device 2. Ascending addresses would
    // give the same rows, so the checks of column and direction above are needed as well.
    EXPECT_EQ(macColumn(*window), (std::vector<std::string>{macText(1), macText(2)}));
    EXPECT_EQ(width(*window, ColumnMac), 260);
}

// The state has a file of its own: the settings file (and the password in it) is never
// written; a state file that is not ours leaves the window as at its first start.
TEST_F(WindowStateTest, TheStateFileIsApartFromTheSettingsAndABadOneIsIgnored) {
    const QString settings = QString::fromStdString(settingsFilePath().string());
    const QByteArray written = "[Device]\nDefaultPassword=pa;ss\n";
    {
        QDir().mkpath(QFileInfo(settings).path());
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
    }
    {
        auto window = openWindow();
        saveWindowState(*window);
    }
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);
    QFile state(QString::fromStdString(windowStatePath()));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_FALSE(state.readAll().contains("pa;ss"));
    state.close();

    // The first text is valid JSON with a column and widths out of range, the second is no JSON at
    // all, and the third is a long run of opening braces that never close.
    for (const QByteArray& bad :
         {QByteArray("{\"sortColumn\": 99, \"columnWidths\": [-5, 0, 1e9]}"),
          QByteArray("not json"), QByteArray(70000, '{')}) {
        ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
        state.write(bad);
        state.close();
        auto window = openWindow();
        // The width before restoring is the reference, because the first width depends on the font
        // and cannot be a fixed number.
        const int mac = width(*window, ColumnMac);
        restoreWindowState(*window);
        EXPECT_EQ(window->model().sortColumn(), ColumnAddress);
        EXPECT_EQ(width(*window, ColumnMac), mac);
    }
    QFile::remove(settings);  // the password is only for this test
}

// At a larger font the columns start wider: a full MAC address and the longest product name
// show whole, and the last column takes the spare width.
TEST_F(WindowStateTest, FirstWidthsFollowTheFontAndTheLastColumnStretches) {
    for (const int points : {9, 18, 30}) {
        SCOPED_TRACE(points);
        MainWindow window;
        QFont font = window.font();
        font.setPointSize(points);
        window.setFont(font);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QFontMetrics metrics = window.deviceView()->fontMetrics();
        // In a proportional font the digits and letters differ in width, so addresses made of wide
        // letters are measured beside an ordinary one.
        for (const char* mac : {"02:5A:00:00:00:01", "FF:FF:FF:FF:FF:FF", "DD:DD:DD:DD:DD:DD"})
            EXPECT_LT(metrics.horizontalAdvance(QString::fromLatin1(mac)), width(window, ColumnMac))
                << mac;
        EXPECT_LT(metrics.horizontalAdvance("Zelk Solo Plant Link"), width(window, ColumnModel));
        const QHeaderView* header = window.deviceView()->horizontalHeader();
        EXPECT_TRUE(header->stretchLastSection());
        // The last column's right edge is its position plus its size, and it may fall one pixel
        // short: in a viewport 800 wide, a column at 500 must be at least 299 wide.
        EXPECT_GE(header->sectionViewportPosition(header->count() - 1) +
                      header->sectionSize(header->count() - 1),
                  window.deviceView()->viewport()->width() - 1);
    }
}

// The digit n sorts by column n - 1, and the same digit pressed again turns the direction round.
TEST_F(WindowStateTest, CtrlAndADigitSortByThatColumnAndAgainReversed) {
    auto window = openWindow();
    // Key presses reach the shortcuts only in an active window, so activation is required before
    // the first one.
    ASSERT_TRUE(activate(window.get()));
    QTest::keyClick(window->deviceView(), Qt::Key_3, Qt::ControlModifier);  // Name: a, b
    EXPECT_EQ(window->model().sortColumn(), ColumnName);
    EXPECT_EQ(macColumn(*window), (std::vector<std::string>{macText(2), macText(1)}));
    QTest::keyClick(window->deviceView(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(window->model().sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(macColumn(*window), (std::vector<std::string>{macText(1), macText(2)}));
    // The sort is descending by name at this point, so the first key also shows that a newly
    // chosen column starts ascending instead of inheriting the direction.
    for (const auto& [key, column] :
         {std::pair{Qt::Key_1, 0}, std::pair{Qt::Key_2, 1}, std::pair{Qt::Key_4, 3}}) {
        QTest::keyClick(window->deviceView(), key, Qt::ControlModifier);
        EXPECT_EQ(window->model().sortColumn(), column);
        EXPECT_EQ(window->model().sortOrder(), Qt::AscendingOrder);
        EXPECT_EQ(window->deviceView()->horizontalHeader()->sortIndicatorSection(), column);
    }
}

}  // namespace
}  // namespace zelk::test
