// The main window on its own: its columns, rows and images, sorting, the selection kept
// through rebuilds, placeholders, Help, the layout and the status line. Its rows are fed with
// pass results made by hand, so every case is exact and needs no network.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "main_window_fixture.h"
#include "net/discovery_worker.h"
#include "registry/device_list.h"
#include "ui/about_dialog.h"
#include "ui/discovery_bridge.h"
#include "ui/status_line.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

TEST_F(MainWindowTest, OpensUnderTheProductTitleWithTheSearchingRowAndItsColumns) {
    EXPECT_EQ(m_window->windowTitle().toStdString(), "Zelk Node Setup");
    EXPECT_FALSE(m_window->windowIcon().isNull());
    const auto rows = rowsOf(*m_window);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    EXPECT_EQ(rows[0].mac, "");
    EXPECT_EQ(rows[0].image, RowImage::Searching);

    const QHeaderView* header = m_window->deviceView()->horizontalHeader();
    const char* columns[] = {"IP Address", "MAC Address", "Name", "Product", "Label", "Seen"};
    ASSERT_EQ(m_window->model().columnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(m_window->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  columns[c]);
    // The widths come from the font (window_state_test.cpp); the last column takes the rest.
    EXPECT_TRUE(header->stretchLastSection());
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // A placeholder is no device: the two actions are off until devices are listed.
    EXPECT_EQ(m_window->selectedDevice(), nullptr);
    EXPECT_FALSE(enabled("configureButton"));
    EXPECT_FALSE(enabled("setIpButton"));
    EXPECT_TRUE(enabled("refreshButton"));
    EXPECT_TRUE(enabled("helpButton"));
}

TEST_F(MainWindowTest, DeviceRowsShowAddressMacNameAndProductWithTheirImage) {
    deliverPass(*m_window,
                {testDevice(1, "127.1.0.20", "Hall", 1), testDevice(2, "0.0.0.0", "New unit", 16),
                 testDevice(3, "127.1.0.3", "Workshop", 5)});
    const auto rows = rowsOf(*m_window);
    ASSERT_EQ(rows.size(), 3u);
    // By address, as numbers: 127.1.0.3 before 127.1.0.20; no address first.
    EXPECT_EQ(rows[0].ip, "0.0.0.0");
    EXPECT_EQ(rows[0].image, RowImage::NoAddress);
    EXPECT_EQ(rows[0].name, "New unit");
    EXPECT_EQ(rows[0].product, "Zelk Solo Module");
    EXPECT_EQ(rows[1].ip, "127.1.0.3");
    EXPECT_EQ(rows[1].mac, macText(3));
    EXPECT_EQ(rows[1].product, "Harrier");
    EXPECT_EQ(rows[1].image, RowImage::Device);
    EXPECT_EQ(rows[2].ip, "127.1.0.20");
    // Nothing was selected before: the first row is.
    EXPECT_TRUE(rows[0].selected);
    EXPECT_EQ(selectedMac(*m_window), macText(2));
    EXPECT_TRUE(enabled("configureButton"));
    EXPECT_TRUE(enabled("setIpButton"));
}

TEST_F(MainWindowTest, EachHeadingSortsAscendingThenASecondClickReversesAndTheHeadingShowsIt) {
    // Two devices share an address and a name; two share a model name under two codes.
    deliverPass(*m_window, {testDevice(1, "10.0.0.2", "beta", 8),        // Kestrel 2
                            testDevice(2, "0.0.0.0", "Zeta", 12),        // Kestrel 2
                            testDevice(3, "10.0.0.2", "beta", 6),        // Harrier Rack
                            testDevice(4, "192.168.0.1", "Alpha", 5)});  // Harrier
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(2), macText(1), macText(3), macText(4)}));

    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, {macText(1), macText(2), macText(3), macText(4)}},
        // Upper case before lower case; equal names fall back to the address, then the MAC.
        {2, {macText(4), macText(2), macText(1), macText(3)}},
        // Equal model names fall back to the address.
        {3, {macText(4), macText(3), macText(2), macText(1)}},
        {0, {macText(2), macText(1), macText(3), macText(4)}},
    };
    const QHeaderView* header = m_window->deviceView()->horizontalHeader();
    for (const auto& [column, ascending] : cases) {
        const std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
        clickHeader(*m_window, column);
        EXPECT_EQ(macColumn(*m_window), ascending) << "column " << column;
        EXPECT_EQ(header->sortIndicatorSection(), column);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(*m_window, column);
        EXPECT_EQ(macColumn(*m_window), descending) << "column " << column << " again";
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // A rebuild keeps column and direction.
        deliverPass(*m_window, m_window->model().devices());
        EXPECT_EQ(macColumn(*m_window), descending) << "column " << column << " rebuilt";
        clickHeader(*m_window, column);
        EXPECT_EQ(macColumn(*m_window), ascending) << "column " << column << " third click";
    }
}

TEST_F(MainWindowTest, HeadingClickOnAPlaceholderChangesNothingButTheNextRebuildUsesIt) {
    clickHeader(*m_window, 2);
    ASSERT_EQ(rowsOf(*m_window).size(), 1u);
    EXPECT_EQ(rowsOf(*m_window)[0].ip, "Searching...");
    deliverPass(*m_window,
                {testDevice(1, "127.0.0.1", "b", 1), testDevice(2, "127.0.0.2", "a", 1)});
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(2), macText(1)}));
}

TEST_F(MainWindowTest, ARebuildKeepsTheSameDeviceSelectedAndInView) {
    std::vector<DeviceRecord> devices;
    for (unsigned i = 1; i <= 300; ++i) {
        const std::string ip = "127.2." + std::to_string(i / 200) + "." + std::to_string(i % 200);
        devices.push_back(testDevice(i, ip.c_str(), "d", 1));
    }
    deliverPass(*m_window, devices);
    QTableView* view = m_window->deviceView();
    view->scrollToBottom();
    drainEvents();
    const int target = m_window->model().rowCount() - 3;
    clickRow(*m_window, target);
    const std::string chosen = selectedMac(*m_window);
    ASSERT_EQ(chosen, rowsOf(*m_window)[static_cast<std::size_t>(target)].mac);

    // Devices that sort first move every other one down; the view is scrolled to the top
    // by the user meanwhile.
    for (unsigned i = 301; i <= 340; ++i) devices.push_back(testDevice(i, "127.0.0.1", "e", 1));
    view->scrollToTop();
    deliverPass(*m_window, devices);
    EXPECT_EQ(selectedMac(*m_window), chosen);
    const int row = m_window->model().rowOf(m_window->selectedDevice()->mac);
    EXPECT_EQ(row, target + 40);
    drainEvents();
    const QRect shown = view->visualRect(view->model()->index(row, 0));
    EXPECT_TRUE(view->viewport()->rect().intersects(shown)) << "selected row not in view";

    // Sorting keeps it too.
    clickHeader(*m_window, 1);
    EXPECT_EQ(selectedMac(*m_window), chosen);

    // The device is gone from the next pass: it stays listed and selected, greyed, and
    // takes no action, since it would not answer.
    devices.erase(std::remove_if(devices.begin(), devices.end(),
                                 [&](const DeviceRecord& d) { return mac(d) == chosen; }),
                  devices.end());
    deliverPass(*m_window, devices);
    EXPECT_EQ(selectedMac(*m_window), chosen);
    EXPECT_FALSE(enabled("setIpButton"));
    EXPECT_FALSE(enabled("configureButton"));

    // Without a selection the buttons first select the first row.
    m_window->deviceView()->selectionModel()->clearSelection();
    EXPECT_TRUE(enabled("setIpButton"));
    button(*m_window, "setIpButton")->click();
    ASSERT_EQ(m_addressed.size(), 1u);
    EXPECT_EQ(m_addressed[0], rowsOf(*m_window)[0].mac);
    EXPECT_TRUE(rowsOf(*m_window)[0].selected);
}

// Home and End go to the first and the last device, not along the row; a search keeps the
// rows and the selected device, and so does its end; the "Searching..." row stands in for
// a list only when there was none.
TEST_F(MainWindowTest, HomeAndEndGoToTheEndsAndASearchKeepsTheSelectedDevice) {
    std::vector<DeviceRecord> devices;
    for (unsigned i = 1; i <= 5; ++i)
        devices.push_back(testDevice(i, ("127.3.0." + std::to_string(i)).c_str(), "d", 1));
    deliverPass(*m_window, devices);
    QTableView* view = m_window->deviceView();
    view->setFocus();
    const auto rows = rowsOf(*m_window);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(selectedMac(*m_window), rows.back().mac);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(selectedMac(*m_window), rows.front().mac);

    clickRow(*m_window, 2);
    const std::string chosen = selectedMac(*m_window);
    m_window->showSearching();
    EXPECT_TRUE(m_window->model().refreshing());
    EXPECT_EQ(selectedMac(*m_window), chosen);
    EXPECT_EQ(rowsOf(*m_window).size(), devices.size());
    deliverPass(*m_window, devices);
    EXPECT_FALSE(m_window->model().refreshing());
    EXPECT_EQ(selectedMac(*m_window), chosen);
}

TEST_F(MainWindowTest, PlaceholderRowsAreNoDeviceAndAnEmptyPassShowsNoDevicesFound) {
    deliverPass(*m_window, {});
    auto rows = rowsOf(*m_window);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "No devices found.");
    EXPECT_EQ(rows[0].image, RowImage::NothingFound);
    // A placeholder cannot be selected (a screen reader offers nothing to do with it).
    clickRow(*m_window, 0);
    EXPECT_FALSE(rowsOf(*m_window)[0].selected);
    EXPECT_FALSE(m_window->shownRows().flags(m_window->shownRows().index(0, 0)) &
                 Qt::ItemIsSelectable);
    EXPECT_EQ(m_window->selectedDevice(), nullptr);
    EXPECT_FALSE(enabled("configureButton"));
    button(*m_window, "configureButton")->setEnabled(true);  // even if it were clicked
    button(*m_window, "configureButton")->click();
    EXPECT_TRUE(m_configured.empty());
}

// As an assistive tool sees the list: a placeholder's cell is neither selectable nor offers
// any action; a device row's cell selects its row by Qt's Toggle action. (Offscreen, Qt
// tells its accessible table of no model change, so each cell is asked for once.)
TEST_F(MainWindowTest, AssistiveToolsAreOfferedNothingOnAPlaceholderAndSelectADeviceRow) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_window->deviceView());
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->text(QAccessible::Name).toStdString(), "Devices");
    deliverPass(*m_window, {});
    QAccessibleInterface* placeholder = table->tableInterface()->cellAt(0, 0);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text(QAccessible::Name).toStdString(), "No devices found.");
    EXPECT_EQ(placeholder->actionInterface(), nullptr);
    EXPECT_FALSE(placeholder->state().selectable);
    EXPECT_FALSE(placeholder->state().focusable);

    deliverPass(*m_window,
                {testDevice(1, "127.0.0.1", "a", 1), testDevice(2, "127.0.0.2", "b", 1)});
    QAccessibleInterface* cell = table->tableInterface()->cellAt(1, ColumnName);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), "b");
    EXPECT_EQ(cell->parent(), table);
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_TRUE(cell->state().selectable);
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(m_window->deviceView()->selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(cell->tableCellInterface()->isSelected());
}

TEST_F(MainWindowTest, HelpShowsTheAboutBoxWithTheProductsTexts) {
    std::map<std::string, std::string> texts;
    std::string caption;
    bool okHasFocus = false;
    ModalAnswer answer([&](QWidget& box) {
        caption = box.windowTitle().toStdString();
        for (const char* name : {"productName", "version", "copyright", "summary", "firewallHint"})
            texts[name] = box.findChild<QLabel*>(name)->text().toStdString();
        // The box's focus, which the keyboard gets once the box is active.
        auto* ok = qobject_cast<QPushButton*>(box.focusWidget());
        okHasFocus = ok && ok->isDefault() && ok->text().remove('&') == "OK";
        QTest::keyClick(&box, Qt::Key_Return);
    });
    button(*m_window, "helpButton")->click();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(caption, "About Zelk Node Setup");
    EXPECT_EQ(texts["productName"], "Zelk Node Setup");
    EXPECT_EQ(texts["version"], "Version 1.0.2.0");
    EXPECT_EQ(texts["copyright"], "Copyright (C) 2026 Zelk Systems");
    EXPECT_EQ(texts["summary"],
              "The Zelk Node Setup program allows you to locate and configure your Zelk device. "
              "Most importantly it allows you to assign the initial IP address to make it "
              "available for use on the network.\n\nFor more information, contact Zelk Systems "
              "at https://www.example.com.");
    // Where the status line's hint for an empty search points.
    EXPECT_NE(texts["firewallHint"].find("A firewall must let in UDP from port 2362"),
              std::string::npos);
    EXPECT_NE(texts["firewallHint"].find("\"Why is a device missing?\" beside the status line"),
              std::string::npos);
    EXPECT_NE(texts["firewallHint"].find("\"Running it on a real network\" of the README (/"),
              std::string::npos)
        << texts["firewallHint"];
    EXPECT_TRUE(okHasFocus);
}

// Also run with QT_SCALE_FACTOR=2 and with QT_FONT_DPI=144 (tests/ui/CMakeLists.txt).
TEST_F(MainWindowTest, LayoutResizesAndCutsNothingAtItsMinimumSize) {
    deliverPass(*m_window, {testDevice(1, "255.255.255.255", "Hall", 10)});
    QTableView* view = m_window->deviceView();
    const QSize first = m_window->size();
    m_window->resize(first + QSize(300, 200));
    drainEvents();
    EXPECT_EQ(m_window->size(), first + QSize(300, 200));
    EXPECT_GE(view->height(), 200 + 1);  // the list took the growth

    m_window->resize(1, 1);
    drainEvents();
    const QSize least = m_window->size();
    EXPECT_EQ(least, m_window->minimumSize().expandedTo(m_window->minimumSizeHint()));
    for (const char* name : {"configureButton", "setIpButton", "refreshButton", "helpButton"}) {
        QPushButton* b = button(*m_window, name);
        EXPECT_GE(b->width(), b->sizeHint().width()) << name;
        EXPECT_GE(b->height(), b->sizeHint().height()) << name;
    }
    auto* intro = m_window->findChild<QLabel*>("introduction");
    EXPECT_GE(intro->height(), intro->heightForWidth(intro->width()));
    auto* logo = m_window->findChild<QLabel*>("logo");
    EXPECT_GE(logo->width(), 99);
    EXPECT_GE(logo->height(), 95);
    // Every heading and a full-length address and MAC fit their columns.
    const QHeaderView* header = view->horizontalHeader();
    const QFontMetrics metrics = view->fontMetrics();
    const int indicator = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize);
    for (int c = 0; c < 4; ++c) {
        const QString heading =
            m_window->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_LE(header->fontMetrics().horizontalAdvance(heading) + indicator,
                  header->sectionSize(c))
            << heading.toStdString();
    }
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("255.255.255.255")) + 16 + 8,
              header->sectionSize(0));
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("02:5A:00:00:00:01")) + 8,
              header->sectionSize(1));
    EXPECT_GE(view->viewport()->height(), view->verticalHeader()->defaultSectionSize());
}

// With two to four adapters the status line reads in two lines at the window's first size:
// the counts leave out adapters that listed no device (the tooltip has them all), and the
// adapter with the buttons moves under the summary when the summary would wrap beside them.
TEST_F(MainWindowTest, WithTwoToFourAdaptersTheStatusLineTakesTwoLines) {
    using Counts = std::vector<std::pair<QString, std::size_t>>;
    struct Case {
        Counts perAdapter;
        std::string counted, tooltip;
    };
    const Case cases[] = {
        {{{"zelkadapter0", 6}, {"zelkadapter1", 2}},
         "per adapter: zelkadapter0: 6, zelkadapter1: 2",
         "Devices per adapter: zelkadapter0: 6, zelkadapter1: 2"},
        {{{"zelkadapter0", 6}, {"zelkadapter1", 0}, {"lo", 0}},
         "per adapter: zelkadapter0: 6",
         "Devices per adapter: zelkadapter0: 6, zelkadapter1: 0, lo: 0"},
        {{{"zelkadapter0", 3}, {"zelkadapter1", 2}, {"zelkadapter2", 1}, {"lo", 0}},
         "per adapter: zelkadapter0: 3, zelkadapter1: 2, zelkadapter2: 1",
         "Devices per adapter: zelkadapter0: 3, zelkadapter1: 2, zelkadapter2: 1, lo: 0"},
    };
    StatusLine* line = m_window->statusLine();
    auto* summary = line->findChild<QLabel*>(QStringLiteral("statusSummary"));
    ASSERT_NE(summary, nullptr);
    for (const Case& c : cases) {
        DiscoveryStatus status;
        status.listed = status.shown = 6;
        status.lastSearchEnded = QDateTime::currentDateTime();
        status.perAdapter = c.perAdapter;
        QStringList names;
        for (const auto& [name, stored] : c.perAdapter) names << name;
        status.adapter = QStringLiteral("all adapters (%1)").arg(names.join(u", "));
        line->showStatus(status);
        drainEvents();
        const std::string text = line->text().toStdString();
        EXPECT_NE(text.find(c.counted + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find(": 0"), std::string::npos) << text;
        EXPECT_EQ(summary->toolTip().toStdString(), c.tooltip);
        const int summaryLines = summary->height() / summary->fontMetrics().lineSpacing();
        const int adapterLines = line->adapterPlace() == StatusLine::Place::UnderSummary ? 1 : 0;
        EXPECT_LE(summaryLines + adapterLines, 2) << text;
    }
}

TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
    for (QWidget* widget : m_window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    EXPECT_EQ(m_window->deviceView()->accessibleName().toStdString(), "Devices");
    EXPECT_FALSE(m_window->findChild<QLabel*>("logo")->accessibleName().isEmpty());
}

}  // namespace
}  // namespace zelk::test
