// The window's rebuilds from passes and its updates, and Refresh meeting a lock held by
// another thread as a pass holds it: the wait is off the UI thread, shown, and can be
// cancelled.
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

// Holds g_deviceLock on a thread of its own, as a discovery pass does, until released.
class LockHolder {
  public:
    LockHolder() {
        m_thread = std::thread([this] {
            std::unique_lock lock(g_deviceLock);
            m_held.store(true);
            while (!m_release.load()) std::this_thread::sleep_for(1ms);
        });
        while (!m_held.load()) std::this_thread::sleep_for(1ms);
    }
    ~LockHolder() { release(); }
    void release() {
        m_release.store(true);
        if (m_thread.joinable()) m_thread.join();
    }

  private:
    std::thread m_thread;
    std::atomic<bool> m_held{false}, m_release{false};
};

TEST_F(MainWindowTest, APassRebuildsTheRowsOnceFromTheNewestCopy) {
    discoveryBridge().setWindow(m_window.get());
    store({testDevice(1, "127.0.0.1", "a", 1), testDevice(2, "127.0.0.2", "b", 1)});
    const long before = m_window->rebuildCount();
    for (int i = 0; i < 1000; ++i) discoveryBridge().postMessage(UpdateDiscovery);
    discoveryBridge().postMessage(FinishedDiscovery);
    store({testDevice(3, "127.0.0.3", "c", 1)});
    discoveryBridge().postMessage(FinishedDiscovery);  // a second pass before the window ran
    drainEvents();
    EXPECT_EQ(m_window->rebuildCount(), before + 1);
    EXPECT_EQ(m_window->updatesHandled(), 1);
    EXPECT_EQ(rowsOf(*m_window).size(), 3u);
}

// A window closed with an update still queued to it: the next window gets the updates.
TEST_F(MainWindowTest, AnUpdateLeftQueuedForAClosedWindowDoesNotStopTheNextOnesUpdates) {
    discoveryBridge().setWindow(m_window.get());
    discoveryBridge().postMessage(UpdateDiscovery);  // queued, never run: the window goes
    discoveryBridge().setWindow(nullptr);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    drainEvents();
    discoveryBridge().setWindow(m_window.get());
    discoveryBridge().postMessage(UpdateDiscovery);
    EXPECT_TRUE(waitUntil([&] { return m_window->updatesHandled() > 0; }, 5s));
}

// A pass that ended just as its window was replaced: the next window shows it, not the
// next pass.
TEST_F(MainWindowTest, APassResultQueuedForAWindowThatGoesIsShownByTheNextWindow) {
    auto going = std::make_unique<MainWindow>();
    discoveryBridge().setWindow(going.get());
    store({testDevice(1, "127.0.0.1", "a", 1)});
    discoveryBridge().postMessage(FinishedDiscovery);  // queued, never run: the window goes
    discoveryBridge().setWindow(m_window.get());
    going.reset();
    const long before = m_window->rebuildCount();
    drainEvents();
    EXPECT_EQ(m_window->rebuildCount(), before + 1);
    EXPECT_EQ(macColumn(*m_window), std::vector{macText(1)});
}

// A pass that stores replies without pause: the window takes about ten UpdateDiscovery a
// second, however fast the worker posts, and each one reaches it.
TEST_F(MainWindowTest, UpdatesReachTheWindowAtMostTenTimesASecond) {
    discoveryBridge().setWindow(m_window.get());
    std::atomic<bool> passOver{false};
    std::atomic<long> posts{0};
    std::thread pass([&] {
        while (!passOver) {
            discoveryBridge().postMessage(UpdateDiscovery);
            ++posts;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const long before = m_window->updatesHandled();
    const auto start = std::chrono::steady_clock::now();
    QTest::qWait(1000);
    passOver = true;
    pass.join();
    const auto spent = std::chrono::steady_clock::now() - start;
    const long handled = m_window->updatesHandled() - before;
    EXPECT_GT(posts, 1000);
    EXPECT_GE(handled, 2);
    EXPECT_LE(handled, spent / kUpdateDiscoverySpacing + 1);
    // None is left hanging: a deferred one is delivered, and a later post reaches it too.
    QTest::qWait(2 * static_cast<int>(kUpdateDiscoverySpacing.count()));
    const long settled = m_window->updatesHandled();
    discoveryBridge().postMessage(UpdateDiscovery);
    EXPECT_TRUE(waitUntil([&] { return m_window->updatesHandled() > settled; }, 5s));
}

TEST_F(MainWindowTest, RefreshWaitsForAHeldListOffTheUiThreadShowsTheWaitAndThenClears) {
    store({testDevice(1, "127.0.0.1", "a", 1)});
    deliverPass(*m_window, {testDevice(1, "127.0.0.1", "a", 1)});
    const std::uint64_t clears = currentClears();
    auto holder = std::make_unique<LockHolder>();  // a pass under way
    button(*m_window, "refreshButton")->click();
    // The rows stay while the search runs.
    ASSERT_EQ(rowsOf(*m_window).size(), 1u);
    EXPECT_EQ(rowsOf(*m_window)[0].ip, "127.0.0.1");
    EXPECT_TRUE(m_window->model().refreshing());
    EXPECT_TRUE(m_window->refreshPending());

    // The window keeps handling events while Refresh waits; after half a second it says
    // what it waits for.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(0);
    auto* wait = m_window->findChild<QProgressDialog*>("refreshWait");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->isVisible());
    ASSERT_TRUE(waitUntil([&] { return wait->isVisible(); }, 5s));
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(wait->labelText().isEmpty());
    EXPECT_EQ(getDeviceCount(), 1);

    // The pass ends with its result, copied before the clear: it is not shown.
    deliverPass(*m_window, {testDevice(1, "127.0.0.1", "a", 1)}, clears);
    holder->release();
    ASSERT_TRUE(waitUntil([&] { return !m_window->refreshPending(); }, 5s));
    EXPECT_EQ(getDeviceCount(), 0);
    EXPECT_EQ(g_refreshSignals.load(), 1);
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(m_window->model().refreshing());
    EXPECT_EQ(rowsOf(*m_window)[0].ip, "127.0.0.1");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The new pass's result is: the device that did not answer stays listed, greyed.
    deliverPass(*m_window, {testDevice(2, "127.0.0.2", "b", 1)});
    EXPECT_FALSE(m_window->model().refreshing());
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(1), macText(2)}));
    EXPECT_FALSE(m_window->marks().answering(testDevice(1, "127.0.0.1", "a", 1)));
}

// A search restarted after an address change empties the list on a helper thread, not
// through Refresh: a copy made before that clear and delivered after it is stale too.
TEST_F(MainWindowTest, APassCopiedBeforeARestartedSearchsClearIsNotShown) {
    store({testDevice(1, "127.0.0.1", "a", 1)});
    const PassResult before = DiscoveryBridge::shareDeviceList();
    std::thread([] { clearDeviceList(); }).join();
    m_window->showSearching();
    m_window->showPassResult(before);
    EXPECT_EQ(rowsOf(*m_window)[0].ip, "Searching...");
    store({testDevice(2, "127.0.0.2", "b", 1)});
    m_window->showPassResult(DiscoveryBridge::shareDeviceList());
    EXPECT_EQ(macColumn(*m_window), std::vector{macText(2)});
}

TEST_F(MainWindowTest, AWindowClosedDuringRefreshLeavesNoBusyCursor) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    button(*m_window, "refreshButton")->click();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    m_window.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, CancelOfRefreshsWaitLeavesTheListAndShowsThePassThatEnded) {
    store({testDevice(1, "127.0.0.1", "a", 1)});
    const std::uint64_t clears = currentClears();
    LockHolder holder;
    button(*m_window, "refreshButton")->click();
    auto* wait = m_window->findChild<QProgressDialog*>("refreshWait");
    ASSERT_TRUE(waitUntil([&] { return wait->isVisible(); }, 5s));
    deliverPass(*m_window, {testDevice(1, "127.0.0.1", "a", 1)}, clears);
    EXPECT_EQ(rowsOf(*m_window)[0].ip, "Searching...");  // no rows to keep before it
    wait->findChild<QPushButton*>()->click();            // Cancel
    ASSERT_TRUE(waitUntil([&] { return !m_window->refreshPending(); }, 1s));
    EXPECT_EQ(macColumn(*m_window), std::vector{macText(1)});
    holder.release();
    drainEvents();
    EXPECT_EQ(getDeviceCount(), 1);
    EXPECT_EQ(g_refreshSignals.load(), 0);
}

}  // namespace
}  // namespace zelk::test
