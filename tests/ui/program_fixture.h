// The program as it starts: startProgram with the real worker, against the device
// simulator, inside the test's network namespace; shortened engine waits. The close
// handler is the test's: the program's would end the test process.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/local_adapters.h"
#include "net/ui_bridge.h"
#include "support/fast_engine_timings.h"
#include "support/netns_guard.h"
#include "support/simulator_process.h"
#include "ui/discovery_bridge.h"
#include "ui/program.h"
#include "ui_test_support.h"

namespace zelk::test {

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        requireNetworkNamespace();
        EngineTimings timings = fastEngineTimings();
        timings.probeDeadline = std::chrono::milliseconds(300);
        setEngineTimings(timings);
        emptyDeviceList();
        setChosenAdapter(0);
    }
    void TearDown() override {
        stopDiscoveryWorker();
        EXPECT_TRUE(waitForDiscoveryWorkerEnd(std::chrono::seconds(30)));
        resetDiscoveryWorkerForTest();
        discoveryBridge().setWindow(nullptr);
        setUiBridge(nullptr);
        delete m_window;
        m_window = nullptr;
        drainEvents();
        emptyDeviceList();
        setChosenAdapter(0);
        setEngineTimings(EngineTimings{});
    }

    bool startTheProgram() {
        m_window = startProgram();
        if (m_window)
            m_window->setCloseHandler([this] {
                ++m_closes;
                stopDiscoveryWorker();
            });
        return m_window != nullptr;
    }
    MainWindow& window() { return *m_window; }
    bool waitForRows(std::size_t count) {
        return waitUntil([&] {
            const auto rows = rowsOf(window());
            return rows.size() == count && !window().model().devices().empty();
        });
    }

    MainWindow* m_window = nullptr;
    int m_closes = 0;
    SimulatorProcess m_sim;
};

}  // namespace zelk::test
