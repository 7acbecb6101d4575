// The program as it starts: CSetupApp::InitInstance with the real worker, against the
// device simulator, inside the test's network namespace; shortened engine waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/local_adapters.h"
#include "net/ui_bridge.h"
#include "platform/test_hooks.h"
#include "support/netns_guard.h"
#include "support/simulator_process.h"
#include "ui/discovery_bridge.h"
#include "ui/setup_app.h"
#include "ui_test_support.h"

namespace zelk::test {

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        requireNetworkNamespace();
        EngineTimings timings;
        timings.quietPeriod = std::chrono::milliseconds(200);
        timings.probeDeadline = std::chrono::milliseconds(300);
        setEngineTimings(timings);
        emptyDeviceList();
        g_selectedDevice.reset();
        setChosenAdapter(0);
    }
    void TearDown() override {
        stopDiscoveryWorker();
        EXPECT_TRUE(waitForDiscoveryWorkerEnd(std::chrono::seconds(30)));
        resetDiscoveryWorkerForTest();
        discoveryBridge().setMainDialog(nullptr);
        AfxGetApp()->m_pMainWnd = nullptr;
        if (g_mainDialog) {
            if (g_mainDialog->IsWindow()) g_mainDialog->DestroyWindow();
            delete g_mainDialog;
            g_mainDialog = nullptr;
        }
        drainEvents();
        emptyDeviceList();
        g_selectedDevice.reset();
        setChosenAdapter(0);
        setEngineTimings(EngineTimings{});
    }

    CSetupApp& app() { return *static_cast<CSetupApp*>(AfxGetApp()); }
    CMainDlg& window() { return *g_mainDialog; }
    bool startProgram() { return app().InitInstance(); }
    bool waitForRows(std::size_t count) {
        return waitUntil([&] {
            return rowsOf(window()).size() == count && rowsOf(window())[0].ip != "Searching...";
        });
    }

    UiTestHooks m_hooks;
    SimulatorProcess m_sim;
};

}  // namespace zelk::test
