// The program from its start: the first view, the rows the worker's passes bring, Refresh,
// an empty network and closing during a pass.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "registry/device_list.h"
#include "ui/res/resource_ids.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ProgramTest, ShowsSearchingFirstThenTheDevicesWithTheirImages) {
    ASSERT_TRUE(m_sim.start({"--devices", "3", "--unaddressed", "1"}));
    ASSERT_TRUE(startProgram());
    // Visible, with the one placeholder row, before any message of the worker is handled.
    ASSERT_NE(g_mainDialog, nullptr);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, g_mainDialog);
    EXPECT_TRUE(window().GetSafeWidget()->isVisible());
    auto rows = rowsOf(window());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "Searching...");
    EXPECT_EQ(rows[0].image, 2);

    ASSERT_TRUE(waitForRows(3));
    rows = rowsOf(window());
    EXPECT_EQ(rows[0].ip, "0.0.0.0");
    EXPECT_EQ(rows[0].image, 1);
    EXPECT_EQ(rows[0].mac, "02:5A:00:00:00:03");
    EXPECT_EQ(rows[1].ip, "127.1.0.1");
    EXPECT_EQ(rows[1].image, 0);
    EXPECT_EQ(rows[1].name, "Device 1");
    EXPECT_EQ(rows[2].ip, "127.1.0.2");
    // One local address: the adapter was not asked for.
    EXPECT_EQ(getLocalAddressCount(), 1);
    EXPECT_TRUE(m_hooks.unansweredModals().empty());
    EXPECT_FALSE(getChosenAdapter().has_value());
}

TEST_F(ProgramTest, RefreshSearchesAgainAndTheNewPassRefillsTheRows) {
    ASSERT_TRUE(m_sim.start({"--devices", "2"}));
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitForRows(2));
    const std::size_t from = m_sim.lineCount();
    clickButton(window(), IDC_REFRESH);
    ASSERT_EQ(rowsOf(window()).size(), 1u);
    EXPECT_EQ(rowsOf(window())[0].ip, "Searching...");
    ASSERT_TRUE(waitForRows(2));
    EXPECT_TRUE(m_sim.waitForLine("DiscoveryRequest", 5s, from).has_value());
}

TEST_F(ProgramTest, AnEmptyNetworkEndsInNoDevicesFound) {
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(window())[0].ip == "No devices found."; }));
    EXPECT_EQ(rowsOf(window()).size(), 1u);
    EXPECT_EQ(rowsOf(window())[0].image, 3);
}

TEST_F(ProgramTest, EscapeDuringAPassClosesTheWindowAtOnceWithoutWaitingForTheWorker) {
    // The replies come late, so the pass is still waiting for them when Esc is pressed.
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--reply-delay-ms", "150"}));
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(m_sim.waitForLine("DiscoveryRequest", 10s).has_value());
    QTest::keyClick(window().GetSafeWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window().IsWindow());
    EXPECT_EQ(runMessageLoopToItsEnd(), 0);
    // The worker ends on its own once its pass is over, without another pass.
    EXPECT_TRUE(waitForDiscoveryWorkerEnd(10s));
    EXPECT_EQ(m_sim.linesContaining("DiscoveryRequest").size(), 1u);
}

bool noSocketLayer() {
    return false;
}

TEST_F(ProgramTest, WithoutASocketLayerOneBoxIsShownAndTheProgramEndsWithZero) {
    setSocketLayerCheck(&noSocketLayer);
    const int code = runApplication(app());
    setSocketLayerCheck(nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(m_hooks.boxes().size(), 1u);
    EXPECT_EQ(m_hooks.boxes()[0].text, "Windows sockets initialization failed.");
    EXPECT_EQ(m_hooks.boxes()[0].caption, "zelk-ui-tests");
    EXPECT_EQ(m_hooks.boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    // Nothing after the check has happened: no window, no worker.
    EXPECT_EQ(g_mainDialog, nullptr);
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    EXPECT_FALSE(g_workerThread.joinable());
}

TEST_F(ProgramTest, WithoutTheMainWindowsTemplateTheProcessEndsWithMinusOneAndNoBox) {
    EXPECT_EXIT(
        {
            unregisterDialogTemplate(IDD_MAIN);
            UiTestHooks hooks;
            app().InitInstance();
            // Not reached; a box would have been recorded and the code would differ.
            std::_Exit(hooks.boxes().empty() ? 3 : 4);
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace zelk::test
