/*
 * Runs the real setup dialogs against a simulator process and records the message boxes they show.
 * Settings and device state shared by the process are set before a test and put back after it.
 * start() launches the simulator, opens the main window, starts the discovery worker and waits for
 * the expected rows. Answers to dialogs are queued beforehand, because a modal dialog blocks its
 * caller until it ends. Shutdown runs the other way round: worker first, then window, then
 * simulator.
 */
#include "set_address_fixture.h"

#include <QLineEdit>
#include <QTest>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/ui_bridge.h"
#include "platform/wait_cursor.h"
#include "support/netns_guard.h"
#include "ui/discovery_bridge.h"
#include "ui/setup_app.h"
#include "ui_test_support.h"

namespace zelk::test {

using namespace std::chrono_literals;

namespace {
// More than any test shows; answers left over go with the hooks.
constexpr int kRecordedBoxes = 8;
}  // namespace

json simDevice(int macLast, const char* ip, const char* name, int model) {
    const bool addressed = std::string(ip) != "0.0.0.0";
    // The cast keeps the low eight bits, so 257 would give the same MAC as 1.
    return {{"mac", macText(static_cast<std::uint8_t>(macLast))},
            {"ip", ip},
            {"mask", addressed ? "255.0.0.0" : "0.0.0.0"},
            {"gateway", addressed ? "127.0.0.1" : "0.0.0.0"},
            {"name", name},
            {"model", model}};
}

void DialogsOverSockets::SetUp() {
    requireNetworkNamespace();
    EngineTimings timings;
    timings.quietPeriod = 200ms;
    timings.replyWait = 1s;
    timings.probeDeadline = 1500ms;
    timings.probeSpacing = 100ms;
    setEngineTimings(timings);
    setSettlePause(20ms);
    emptyDeviceList();
    g_selectedDevice.reset();

    resetHooks();
}

void DialogsOverSockets::resetHooks() {
    // The old hooks go before the new ones are constructed; a plain assignment would have both
    // alive for a moment.
    m_hooks.reset();
    m_boxes.clear();
    m_lastSucceeded = false;
    m_hooks = std::make_unique<UiTestHooks>();
    for (int i = 0; i < kRecordedBoxes; ++i) {
        m_hooks->answerNextBox([this](const MessageBoxRecord& record) {
            ShownBox shown{record};
            // The copy stays in m_boxes after the box has closed, so it must not keep a pointer to
            // it.
            shown.record.box = nullptr;
            shown.ownedBySetAddressDlg = dynamic_cast<CSetAddressDlg*>(record.owner) != nullptr;
            // Without the m_main test, a box with no owner would equal the null window pointer and
            // count as owned by it.
            shown.ownedByMainWindow = m_main && record.owner == m_main.get();
            shown.waitCursorDepth = waitCursorDepth();
            m_boxes.push_back(shown);
            return IDOK;
        });
    }
}

void DialogsOverSockets::TearDown() {
    // The hooks are still in place here, so a box shown during the shutdown is answered too.
    closeMainWindow();
    // EXPECT carries on after a failure, so the loop below still brings the depth to zero for the
    // next test.
    EXPECT_EQ(waitCursorDepth(), 0) << "a wait cursor was left on";
    while (waitCursorDepth() > 0) EndWaitCursor();
    m_hooks.reset();
    emptyDeviceList();
    g_selectedDevice.reset();
    setSettlePause(kSettlePause);
    setEngineTimings(EngineTimings{});
}

void DialogsOverSockets::closeMainWindow() {
    if (!m_main) return;
    // The worker must have ended before the bridge and g_mainDialog let go of the window, or a
    // late result could meet one being destroyed.
    stopDiscoveryWorker();
    EXPECT_TRUE(waitForDiscoveryWorkerEnd(30s));
    resetDiscoveryWorkerForTest();
    discoveryBridge().setMainDialog(nullptr);
    g_mainDialog = nullptr;
    m_main->DestroyWindow();
    // Events already posted are handled while the CMainDlg object still exists.
    drainEvents();
    m_main.reset();
    m_sim.stop();
}

::testing::AssertionResult DialogsOverSockets::start(const std::vector<json>& devices, int rows) {
    closeMainWindow();
    emptyDeviceList();
    g_selectedDevice.reset();
    // Comes after closeMainWindow(), so boxes from the previous run's shutdown are not counted in
    // this one.
    resetHooks();
    json config;
    config["devices"] = json::array();
    for (const json& device : devices) config["devices"].push_back(device);
    if (auto started = m_sim.startWithConfig(config); !started) return started;
    m_from = 0;

    // As the application's InitInstance opens it.
    m_main = std::make_unique<CMainDlg>(nullptr);
    g_mainDialog = m_main.get();
    discoveryBridge().setMainDialog(m_main.get());
    setUiBridge(&discoveryBridge());
    if (!m_main->Create(IDD_MAIN, nullptr))
        return ::testing::AssertionFailure() << "no main window";
    startDiscoveryWorker();

    // With rows = 2, two rows must have a MAC and the first be selected; with rows = 0, the single
    // row must be the "No devices found." text, which has no MAC.
    const bool shown = waitUntil([&] {
        const auto shownRows = rowsOf(*m_main);
        int devices = 0;
        for (const Row& row : shownRows)
            if (!row.mac.empty()) ++devices;
        return devices == rows && (rows == 0 || shownRows[0].selected) &&
               (rows > 0 || (shownRows.size() == 1 && shownRows[0].ip == "No devices found."));
    });
    if (!shown) return ::testing::AssertionFailure() << "the rows did not come";
    // Leaves the traffic of the opening pass out of what logged() returns.
    markLog();
    return ::testing::AssertionSuccess();
}

void DialogsOverSockets::answerSetAddress(std::function<void(CSetAddressDlg&)> fill) {
    m_hooks->answerNextModal(IDD_SET_ADDRESS, [this, fill](CDialog& dialog) {
        auto& dlg = dynamic_cast<CSetAddressDlg&>(dialog);
        if (fill) fill(dlg);
        if (!dlg.isEnding()) clickDlgButton(dlg, IDOK);
        m_lastSucceeded = dlg.m_succeeded;
    });
}

void DialogsOverSockets::answerPassword(const char* typed) {
    // Copied now, because the dialog opens later and the caller's pointer may be gone by then.
    std::string text = typed ? typed : "";
    const bool ok = typed != nullptr;
    m_hooks->answerNextModal(IDD_PASSWORD, [text, ok](CDialog& dialog) {
        auto& dlg = dynamic_cast<CPasswordDlg&>(dialog);
        auto* edit = qobject_cast<QLineEdit*>(dlg.m_passwordEdit.GetSafeWidget());
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(dlg.m_passwordEdit.isPassword());
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(edit->text().isEmpty());
        QTest::keyClicks(edit, QString::fromStdString(text));
        clickDlgButton(dlg, ok ? IDOK : IDCANCEL);
    });
}

DialogOutcome DialogsOverSockets::runSetAddress(std::function<void(CSetAddressDlg&)> fill) {
    // Queued before DoModal(), which does not return until the answer has ended the dialog.
    answerSetAddress(std::move(fill));
    CSetAddressDlg dialog(m_main.get());
    DialogOutcome outcome;
    outcome.result = dialog.DoModal();
    outcome.succeeded = dialog.m_succeeded;
    return outcome;
}

std::vector<std::string> DialogsOverSockets::logged(const std::string& what) {
    // The returned states are dropped; the call is made for its wait, so the log is not read too
    // early.
    m_sim.deviceStates();
    return m_sim.linesContaining(what, m_from);
}

std::string DialogsOverSockets::deviceState(int macLast) {
    return m_sim.deviceState(macText(static_cast<std::uint8_t>(macLast))).value_or("(none)");
}

}  // namespace zelk::test
