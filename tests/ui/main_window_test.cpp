// The main window on its own: the rows are fed by storing records by hand and sending the
// worker's messages, so every case is exact and needs no network.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <chrono>
#include <memory>
#include <mutex>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "platform/test_hooks.h"
#include "registry/device_list.h"
#include "ui/discovery_bridge.h"
#include "ui/setup_app.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

void store(const std::vector<DeviceRecord>& devices) {
    for (const DeviceRecord& device : devices) addOrReplaceDevice(device);
}

class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // The Configure action may probe a device; these have no web server to find.
        EngineTimings timings;
        timings.probeDeadline = 100ms;
        timings.probeSpacing = 20ms;
        setEngineTimings(timings);
        emptyDeviceList();
        g_selectedDevice.reset();
        m_dialog = std::make_unique<CMainDlg>();
        ASSERT_TRUE(m_dialog->Create(IDD_MAIN, nullptr));
        AfxGetApp()->m_pMainWnd = m_dialog.get();
        discoveryBridge().setMainDialog(m_dialog.get());
    }
    void TearDown() override {
        discoveryBridge().setMainDialog(nullptr);
        AfxGetApp()->m_pMainWnd = nullptr;
        if (m_dialog->IsWindow()) m_dialog->DestroyWindow();
        m_dialog.reset();
        emptyDeviceList();
        g_selectedDevice.reset();
        setEngineTimings(EngineTimings{});
    }

    // As the worker's messages arrive, one at a time.
    void update() { m_dialog->SendMessage(UpdateDiscovery); }
    void finished() { m_dialog->SendMessage(FinishedDiscovery); }
    bool buttonEnabled(int id) { return controlWidget(*m_dialog, id)->isEnabled(); }
    std::string selectedMac() {
        if (!g_selectedDevice) return "(none)";
        char text[kMacTextSize];
        return formatMac(g_selectedDevice->mac, text);
    }

    UiTestHooks m_hooks;
    std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(MainWindow, OpensUnderTheProductTitleWithTheSearchingRowAndFourColumns) {
    QWidget* window = m_dialog->GetSafeWidget();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "Zelk Node Setup");
    EXPECT_FALSE(window->windowIcon().isNull());

    const auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    EXPECT_EQ(rows[0].mac, "");
    EXPECT_EQ(rows[0].image, 2);

    ListViewWidget& list = listOf(*m_dialog);
    const std::pair<const char*, int> columns[] = {
        {"IP Address", 150}, {"MAC Address", 130}, {"Name", 150}, {"Product", 201}};
    ASSERT_EQ(list.listModel().columnCount(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list.listModel().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                  columns[c].first);
        EXPECT_EQ(list.header()->sectionSize(c), columns[c].second);
    }
    EXPECT_EQ(list.listModel().images->icons.size(), 4u);

    // The focus went to the list, whose NM_SETFOCUS selected row 0; its lookup found no
    // device, so the two actions are off until devices are listed.
    EXPECT_TRUE(rows[0].selected);
    EXPECT_EQ(g_selectedDevice, nullptr);
    EXPECT_FALSE(buttonEnabled(IDC_CONFIGURE));
    EXPECT_FALSE(buttonEnabled(IDC_SET_IP));
    EXPECT_TRUE(buttonEnabled(IDC_REFRESH));
    EXPECT_TRUE(buttonEnabled(IDC_HELP_BUTTON));
}

TEST_F(MainWindow, DeviceRowsShowAddressMacNameAndProductWithTheirImage) {
    store({makeDevice(1, "127.1.0.20", "Hall", 1), makeDevice(2, "0.0.0.0", "New unit", 16),
           makeDevice(3, "127.1.0.3", "Workshop", 5)});
    update();
    const auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 3u);
    // By address, as numbers: 127.1.0.3 before 127.1.0.20; no address first.
    EXPECT_EQ(rows[0].ip, "0.0.0.0");
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(rows[0].name, "New unit");
    EXPECT_EQ(rows[0].product, "Zelk Solo Module");
    EXPECT_EQ(rows[1].ip, "127.1.0.3");
    EXPECT_EQ(rows[1].mac, macText(3));
    EXPECT_EQ(rows[1].product, "Harrier");
    EXPECT_EQ(rows[1].image, 0);
    EXPECT_EQ(rows[2].ip, "127.1.0.20");
    EXPECT_EQ(rows[2].image, 0);
    // Nothing was selected before: row 0 is, and its device is looked up.
    EXPECT_TRUE(rows[0].selected);
    EXPECT_EQ(selectedMac(), macText(2));
    EXPECT_TRUE(buttonEnabled(IDC_CONFIGURE));
    EXPECT_TRUE(buttonEnabled(IDC_SET_IP));
}

TEST_F(MainWindow, SortsByTheClickedColumnWithItsTieBreaks) {
    // Two devices share an address and a name; two share a model name under two codes.
    store({makeDevice(1, "10.0.0.2", "beta", 8),        // Kestrel 2
           makeDevice(2, "0.0.0.0", "Zeta", 12),        // Kestrel 2
           makeDevice(3, "10.0.0.2", "beta", 6),        // Harrier Rack
           makeDevice(4, "192.168.0.1", "Alpha", 5)});  // Harrier
    update();
    EXPECT_EQ(macColumn(*m_dialog), (std::vector{macText(2), macText(1), macText(3), macText(4)}));

    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, {macText(1), macText(2), macText(3), macText(4)}},
        // Upper case before lower case; equal names fall back to the address, then the MAC.
        {2, {macText(4), macText(2), macText(1), macText(3)}},
        // Equal model names fall back to the address.
        {3, {macText(4), macText(3), macText(2), macText(1)}},
        {0, {macText(2), macText(1), macText(3), macText(4)}},
    };
    for (const auto& [column, order] : cases) {
        clickHeader(*m_dialog, column);
        EXPECT_EQ(m_dialog->sortColumn(), column);
        EXPECT_EQ(macColumn(*m_dialog), order) << "column " << column;
        clickHeader(*m_dialog, column);  // ascending again, never toggled
        EXPECT_EQ(macColumn(*m_dialog), order) << "column " << column << " again";
        // A rebuild keeps the column.
        update();
        EXPECT_EQ(macColumn(*m_dialog), order) << "column " << column << " rebuilt";
    }
}

TEST_F(MainWindow, HeaderClickOnAPlaceholderChangesNothingButTheNextRebuildUsesIt) {
    clickHeader(*m_dialog, 2);
    const auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    store({makeDevice(1, "127.0.0.1", "b", 1), makeDevice(2, "127.0.0.2", "a", 1)});
    update();
    EXPECT_EQ(macColumn(*m_dialog), (std::vector{macText(2), macText(1)}));
}

TEST_F(MainWindow, RebuildKeepsTheSelectionByPositionNotByDevice) {
    store({makeDevice(1, "127.0.0.1", "a", 1), makeDevice(2, "127.0.0.2", "b", 1),
           makeDevice(3, "127.0.0.3", "c", 1), makeDevice(4, "127.0.0.4", "d", 1)});
    update();
    clickRow(*m_dialog, 2);
    EXPECT_EQ(selectedMac(), macText(3));

    // A device that sorts first moves every other one down a row.
    store({makeDevice(5, "127.0.0.0", "e", 1)});
    update();
    auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[2].selected);
    EXPECT_EQ(rows[2].mac, macText(2));
    EXPECT_EQ(selectedMac(), macText(2));

    // The position no longer exists: nothing is selected and the actions are off.
    emptyDeviceList();
    store({makeDevice(1, "127.0.0.1", "a", 1)});
    update();
    rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(g_selectedDevice, nullptr);
    EXPECT_FALSE(buttonEnabled(IDC_CONFIGURE));
    EXPECT_FALSE(buttonEnabled(IDC_SET_IP));
    EXPECT_TRUE(buttonEnabled(IDC_REFRESH));
    EXPECT_TRUE(buttonEnabled(IDC_HELP_BUTTON));
}

TEST_F(MainWindow, LookupMatchesTheMacTextPrefixSoAPlaceholderRowFindsTheFirstRecord) {
    store({makeDevice(9, "127.0.0.9", "first stored", 1), makeDevice(1, "127.0.0.1", "a", 1)});
    // "Searching..." has an empty MAC column, which begins every MAC text.
    m_dialog->m_listCtrl.SetItemState(0, 0, LVIS_SELECTED);
    clickRow(*m_dialog, 0);
    EXPECT_EQ(selectedMac(), macText(9));
    EXPECT_TRUE(buttonEnabled(IDC_SET_IP));

    emptyDeviceList();
    finished();
    auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "No devices found.");
    EXPECT_EQ(rows[0].image, 3);
    clickRow(*m_dialog, 0);
    EXPECT_EQ(g_selectedDevice, nullptr);
    EXPECT_FALSE(buttonEnabled(IDC_CONFIGURE));
    EXPECT_FALSE(buttonEnabled(IDC_SET_IP));
}

TEST_F(MainWindow, FinishedDiscoveryOnlyReplacesAnEmptyView) {
    store({makeDevice(1, "127.0.0.1", "a", 1)});
    update();
    finished();
    ASSERT_EQ(rowsOf(*m_dialog).size(), 1u);
    EXPECT_EQ(rowsOf(*m_dialog)[0].mac, macText(1));

    // A rebuild after the list was emptied (a clear between pass and handling) shows no row.
    emptyDeviceList();
    update();
    EXPECT_TRUE(rowsOf(*m_dialog).empty());
    finished();
    ASSERT_EQ(rowsOf(*m_dialog).size(), 1u);
    EXPECT_EQ(rowsOf(*m_dialog)[0].ip, "No devices found.");
}

TEST_F(MainWindow, QueuedUpdatesOfOnePassRebuildOnceBeforeTheirFinished) {
    store({makeDevice(1, "127.0.0.1", "a", 1), makeDevice(2, "127.0.0.2", "b", 1)});
    const long before = m_dialog->rebuildCount();
    for (int i = 0; i < 50; ++i) discoveryBridge().postMessage(UpdateDiscovery);
    discoveryBridge().postMessage(FinishedDiscovery);
    drainEvents();
    EXPECT_EQ(m_dialog->rebuildCount(), before + 1);
    EXPECT_EQ(rowsOf(*m_dialog).size(), 2u);

    // The last one of a run rebuilds from the list as it is when it is handled.
    discoveryBridge().postMessage(UpdateDiscovery);
    discoveryBridge().postMessage(UpdateDiscovery);
    store({makeDevice(3, "127.0.0.3", "c", 1)});
    drainEvents();
    EXPECT_EQ(m_dialog->rebuildCount(), before + 2);
    EXPECT_EQ(rowsOf(*m_dialog).size(), 3u);

    // Posts that were not counted each rebuild.
    PostMessage(m_dialog.get(), UpdateDiscovery);
    PostMessage(m_dialog.get(), UpdateDiscovery);
    drainEvents();
    EXPECT_EQ(m_dialog->rebuildCount(), before + 4);
}

// Run under the address sanitizer: rows must never reach a record the list has freed.
TEST_F(MainWindow, RowsKeepTheirOwnRecordsWhenTheListReplacesOrFreesThem) {
    store({makeDevice(1, "127.0.0.4", "d", 1), makeDevice(2, "127.0.0.3", "c", 1),
           makeDevice(3, "127.0.0.2", "b", 1), makeDevice(4, "127.0.0.1", "a", 1)});
    update();
    // Every record is replaced (freed) with names in the opposite order.
    store({makeDevice(1, "127.0.0.9", "a", 1), makeDevice(2, "127.0.0.8", "b", 1),
           makeDevice(3, "127.0.0.7", "c", 1), makeDevice(4, "127.0.0.6", "d", 1)});
    clickHeader(*m_dialog, 2);
    // The rows still show, and sort by, what they were built from.
    EXPECT_EQ(macColumn(*m_dialog), (std::vector{macText(4), macText(3), macText(2), macText(1)}));
    EXPECT_EQ(rowsOf(*m_dialog)[0].ip, "127.0.0.1");

    emptyDeviceList();  // frees them all
    clickHeader(*m_dialog, 0);
    EXPECT_EQ(macColumn(*m_dialog), (std::vector{macText(4), macText(3), macText(2), macText(1)}));
    clickHeader(*m_dialog, 1);
    EXPECT_EQ(macColumn(*m_dialog), (std::vector{macText(1), macText(2), macText(3), macText(4)}));
    update();
    EXPECT_TRUE(rowsOf(*m_dialog).empty());
}

struct RefreshProbe {
    static inline int waitCursorAtClear = -1;
    static inline std::chrono::steady_clock::time_point clearedAt;
    static void onClear() {
        waitCursorAtClear = waitCursorDepth();
        clearedAt = std::chrono::steady_clock::now();
    }
    static void onClearAsTheWorker() { g_refreshEvent.set(); }
};

TEST_F(MainWindow, RefreshShowsSearchingAndClearsTheListUnderTheWaitCursor) {
    store({makeDevice(1, "127.0.0.1", "a", 1)});
    update();
    ASSERT_NE(g_selectedDevice, nullptr);
    setRefreshSignal(&RefreshProbe::onClear);
    const auto start = std::chrono::steady_clock::now();
    clickButton(*m_dialog, IDC_REFRESH);
    setRefreshSignal(&RefreshProbe::onClearAsTheWorker);

    EXPECT_GE(RefreshProbe::clearedAt - start, 200ms);
    EXPECT_EQ(RefreshProbe::waitCursorAtClear, 1);
    EXPECT_EQ(waitCursorDepth(), 0);
    EXPECT_EQ(getDeviceCount(), 0);
    const auto rows = rowsOf(*m_dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    // The selected device and the buttons are left as they were.
    EXPECT_EQ(selectedMac(), macText(1));
    EXPECT_TRUE(buttonEnabled(IDC_SET_IP));
}

TEST_F(MainWindow, KeyboardFollowsTheTemplateOrderAndItsMnemonics) {
    store({makeDevice(1, "127.0.0.1", "a", 1)});
    update();
    ASSERT_TRUE(activate(m_dialog->GetSafeWidget()));
    QWidget* list = &listOf(*m_dialog);
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list; }, 2s));
    for (int id : {IDC_CONFIGURE, IDC_REFRESH, IDC_HELP_BUTTON, IDC_SET_IP}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), controlWidget(*m_dialog, id)) << id;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Enter on the list is the list's own (NM_RETURN: the Configure action looks the device
    // up); it does not close the program.
    g_selectedDevice.reset();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(m_dialog->IsWindow());
    EXPECT_EQ(selectedMac(), macText(1));

    ASSERT_TRUE(activate(m_dialog->GetSafeWidget()));  // after any box the action showed
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(rowsOf(*m_dialog).size(), 1u);
    EXPECT_EQ(rowsOf(*m_dialog)[0].ip, "Searching...");
    EXPECT_FALSE(rowsOf(*m_dialog)[0].selected);

    // Configure... first selects row 0 when nothing is selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(rowsOf(*m_dialog)[0].selected);
    EXPECT_TRUE(m_dialog->IsWindow());
}

TEST_F(MainWindow, EscapeAndTheCloseBoxCloseTheWindow) {
    for (const bool closeBox : {false, true}) {
        if (!m_dialog->IsWindow()) {
            m_dialog = std::make_unique<CMainDlg>();
            ASSERT_TRUE(m_dialog->Create(IDD_MAIN, nullptr));
            AfxGetApp()->m_pMainWnd = m_dialog.get();
        }
        QWidget* window = m_dialog->GetSafeWidget();
        if (closeBox)
            window->close();
        else
            QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(m_dialog->IsWindow()) << (closeBox ? "close box" : "Esc");
        EXPECT_EQ(runMessageLoopToItsEnd(), 0);
    }
}

TEST_F(MainWindow, HelpRunsTheAboutBoxWithTheProductsTexts) {
    CString caption, product, version, copyright, summary;
    bool okHasFocus = false;
    m_hooks.answerNextModal(IDD_ABOUTBOX, [&](CDialog& about) {
        caption = about.GetWindowText();
        product = about.GetDlgItem(IDC_PRODUCT_NAME)->GetWindowText();
        version = about.GetDlgItem(IDC_VERSION)->GetWindowText();
        copyright = about.GetDlgItem(IDC_COPYRIGHT)->GetWindowText();
        summary = about.GetDlgItem(IDC_SUMMARY)->GetWindowText();
        okHasFocus = about.GetSafeWidget()->focusWidget() == controlWidget(about, IDOK);
        clickDlgButton(about, IDOK);
    });
    clickButton(*m_dialog, IDC_HELP_BUTTON);
    EXPECT_TRUE(m_hooks.unansweredModals().empty());
    EXPECT_EQ(caption.str(), "About Zelk Node Setup");
    EXPECT_EQ(product.str(), "Zelk Node Setup");
    EXPECT_EQ(version.str(), "Version 1.0.2.0");
    EXPECT_EQ(copyright.str(), "Copyright (C) 2026 Zelk Systems");
    EXPECT_EQ(summary.str(),
              "The Zelk Node Setup program allows you to locate and configure your Zelk device. "
              "Most importantly it allows you to assign the initial IP address to make it "
              "available for use on the network.\n\nFor more information, contact Zelk Systems "
              "at https://www.example.com.");
    EXPECT_TRUE(okHasFocus);
    EXPECT_TRUE(m_dialog->IsWindow());
}

}  // namespace
}  // namespace zelk::test
