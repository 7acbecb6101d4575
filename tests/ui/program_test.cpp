// The program from its start: the first view, the rows the worker's passes bring, Refresh,
// an empty network, a long pass during which the window goes on working, closing during a
// pass, and a missing socket layer.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "program_fixture.h"
#include "registry/device_list.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ProgramTest, ShowsSearchingFirstThenTheDevicesWithTheirImages) {
    ASSERT_TRUE(m_sim.start({"--devices", "3", "--unaddressed", "1"}));
    ASSERT_TRUE(startTheProgram());
    // Visible, with the one placeholder row, before anything of the worker is handled.
    EXPECT_TRUE(window().isVisible());
    auto rows = rowsOf(window());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    EXPECT_EQ(rows[0].image, RowImage::Searching);

    ASSERT_TRUE(waitForRows(3));
    rows = rowsOf(window());
    EXPECT_EQ(rows[0].ip, "0.0.0.0");
    EXPECT_EQ(rows[0].image, RowImage::NoAddress);
    EXPECT_EQ(rows[0].mac, "02:5A:00:00:00:03");
    EXPECT_EQ(rows[1].ip, "127.1.0.1");
    EXPECT_EQ(rows[1].image, RowImage::Device);
    EXPECT_EQ(rows[1].name, "Device 1");
    EXPECT_EQ(rows[2].ip, "127.1.0.2");
    EXPECT_EQ(window().rebuildCount(), 1);
    // One local address: the adapter was not asked for.
    EXPECT_EQ(getLocalAddressCount(), 1);
    EXPECT_FALSE(getChosenAdapter().has_value());
}

TEST_F(ProgramTest, RefreshSearchesAgainAndTheNewPassRefillsTheRows) {
    ASSERT_TRUE(m_sim.start({"--devices", "2"}));
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(2));
    const std::size_t from = m_sim.lineCount();
    button(window(), "refreshButton")->click();
    // The rows stay, shown as being refreshed.
    ASSERT_EQ(rowsOf(window()).size(), 2u);
    EXPECT_TRUE(window().model().refreshing());
    // Waited for with the window's events handled: Refresh clears the list after a pause.
    ASSERT_TRUE(
        waitUntil([&] { return !m_sim.linesContaining("DiscoveryRequest", from).empty(); }));
    ASSERT_TRUE(waitUntil([&] { return window().rebuildCount() == 2; }));
    EXPECT_EQ(rowsOf(window()).size(), 2u);
    EXPECT_FALSE(window().model().refreshing());
}

TEST_F(ProgramTest, AnEmptyNetworkEndsInNoDevicesFound) {
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(window())[0].ip == "No devices found."; }));
    EXPECT_EQ(rowsOf(window()).size(), 1u);
    EXPECT_EQ(rowsOf(window())[0].image, RowImage::NothingFound);
}

TEST_F(ProgramTest, DuringASixSecondPassTheWindowKeepsWorkingAndCloseEndsIt) {
    // Seven replies 900 ms apart: the pass holds the list for over six seconds.
    ASSERT_TRUE(m_sim.start({"--devices", "7", "--spacing-ms", "900"}));
    EngineTimings timings = engineTimings();
    timings.quietPeriod = 1000ms;
    setEngineTimings(timings);
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(m_sim.waitForLine("DiscoveryRequest", 10s).has_value());

    int ticks = 0, paints = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(0);
    struct PaintCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter;
    counter.count = &paints;
    QWidget* viewport = window().deviceView()->viewport();
    viewport->installEventFilter(&counter);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, viewport, qOverload<>(&QWidget::update));
    repaint.start(100);

    // Well into the pass: replies are still coming and nothing is rebuilt yet.
    ASSERT_TRUE(waitUntil(
        [&] { return !m_sim.linesContaining("DiscoveryReply device=02:5A:00:00:00:04").empty(); }));
    QTest::qWait(300);
    EXPECT_EQ(window().rebuildCount(), 0);
    EXPECT_GT(ticks, 100);
    EXPECT_GT(paints, 1);
    EXPECT_GT(window().updatesHandled(), 0);

    window().close();
    EXPECT_EQ(m_closes, 1);
    EXPECT_FALSE(window().isVisible());
    viewport->removeEventFilter(&counter);
    // The pass was not waited for: its devices were still to come.
    EXPECT_LT(m_sim.linesContaining("DiscoveryReply").size(), 7u);
}

bool noSocketLayer() {
    return false;
}

TEST_F(ProgramTest, WithoutASocketLayerOneBoxIsShownAndNoWindowOrWorker) {
    setSocketLayerCheck(&noSocketLayer);
    std::string text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswer answer([&](QWidget& widget) {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        ASSERT_NE(box, nullptr);
        text = box->text().toStdString();
        caption = box->windowTitle().toStdString();
        icon = box->icon();
        box->accept();
    });
    EXPECT_FALSE(startTheProgram());
    setSocketLayerCheck(nullptr);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(text, "Socket initialization failed: this program cannot make a network socket.");
    EXPECT_EQ(caption, "zelk-node-setup");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_FALSE(g_workerThread.joinable());
}

}  // namespace
}  // namespace zelk::test
