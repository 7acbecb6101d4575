// The engine over real sockets against zelk-devsim, in the test's own network namespace:
// the worker runs as in the program, with a recording UiBridge and shortened waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "engine_test_support.h"
#include "net/address_assignment.h"
#include "net/discovery_worker.h"
#include "net/engine_timings.h"
#include "net/local_adapters.h"
#include "recording_ui_bridge.h"
#include "support/fast_engine_timings.h"
#include "support/netns_guard.h"
#include "support/simulator_process.h"

namespace zelk::test {

using namespace std::chrono_literals;
using nlohmann::json;

// The simulator's log lines from fromLine on that contain what, once its log has caught up
// with what it has received: it answers the state dump only after those lines.
inline std::vector<std::string> loggedLines(SimulatorProcess& sim, std::string_view what,
                                            std::size_t fromLine = 0) {
    sim.deviceStates();
    return sim.linesContaining(what, fromLine);
}

class EngineOverSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        requireNetworkNamespace();
        setEngineTimings(test::fastEngineTimings());
        emptyDeviceList();
    }
    void TearDown() override {
        stopDiscoveryWorker();
        EXPECT_TRUE(waitForDiscoveryWorkerEnd(30s));
        resetDiscoveryWorkerForTest();
        emptyDeviceList();
        setEngineTimings(EngineTimings{});
    }

    // Starts the worker and waits for its first pass.
    void startWorker() {
        const int finished = m_ui.postCount(FinishedDiscovery);
        startDiscoveryWorker();
        ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, finished + 1, 30s));
    }
    // Runs one more pass and waits for it.
    void refresh() {
        const int finished = m_ui.postCount(FinishedDiscovery);
        clearDeviceList();
        ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, finished + 1, 30s));
    }

    static json device(int macLast, const char* ip, const std::string& name) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:5A:00:00:00:%02X", macLast);
        return {{"mac", mac},
                {"ip", ip},
                {"mask", "255.0.0.0"},
                {"gateway", "127.0.0.1"},
                {"name", name}};
    }

    RecordingUiBridge m_ui;
    SimulatorProcess m_sim;
};

}  // namespace zelk::test
