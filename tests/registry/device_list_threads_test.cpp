// The worker and the UI thread on the list at once, in the pattern of the program: a clear
// signals the worker, whose pass holds the lock around its adds; rebuilds read under the
// lock, counts are taken without it. Run it under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "registry/device_list.h"
#include "registry_test_support.h"

namespace zelk {
namespace {

using namespace zelk::test;

constexpr int kDevices = 40;
constexpr int kReads = 2000;
constexpr int kFullReads = 20;

// The worker's refresh event: set by the clear, taken by one pass.
std::mutex g_eventMutex;
std::condition_variable g_eventSet;
bool g_refresh = false;

void setRefresh() {
    std::lock_guard lock(g_eventMutex);
    g_refresh = true;
    g_eventSet.notify_one();
}

bool awaitRefresh(const std::atomic<bool>& stop) {
    std::unique_lock lock(g_eventMutex);
    g_eventSet.wait(lock, [&] { return g_refresh || stop; });
    g_refresh = false;
    return !stop;
}

// A pass finds devices 0..kDevices-1 in that order, some of them twice (a duplicate
// reply), and stamps every record with its pass number. Each refresh runs two passes, so
// the second replaces every record of the first in place.
void runPasses(const std::atomic<bool>& stop) {
    std::uint32_t pass = 0;
    while (awaitRefresh(stop)) {
        for (int twice = 0; twice < 2; ++twice) {
            ++pass;
            std::lock_guard lock(g_deviceLock);
            for (int i = 0; i < kDevices; ++i) {
                DeviceRecord record = testDevice(testMac(static_cast<std::uint8_t>(i)), "10.0.0.1",
                                                 "device", static_cast<std::uint8_t>(i % 17));
                record.ip = pass;
                addOrReplaceDevice(record);
                if (i % 7 == 3) addOrReplaceDevice(record);
            }
        }
    }
}

TEST(DeviceListThreads, ReadersSeeWholePassesInInsertionOrder) {
    setRefreshSignal(&setRefresh);
    std::atomic<bool> stop{false};
    std::thread worker([&] { runPasses(stop); });
    clearDeviceList();  // the first pass

    int reads = 0, fullReads = 0;
    bool ok = true;
    do {
        // A count without the lock never exceeds the number of distinct devices.
        const int unlocked = getDeviceCount();
        ok = unlocked >= 0 && unlocked <= kDevices;
        EXPECT_TRUE(ok) << "count " << unlocked;
        {
            // A rebuild: every row's fields read under the lock, as the main window does.
            std::lock_guard lock(g_deviceLock);
            int index = 0;
            std::uint32_t passSeen = 0;
            for (const auto& record : g_deviceList) {
                char mac[kMacTextSize];
                formatMac(record.mac, mac);
                ok = ok && record.mac == testMac(static_cast<std::uint8_t>(index)) &&
                     modelName(record) != nullptr && std::strcmp(record.name, "device") == 0 &&
                     (index == 0 || record.ip == passSeen);
                passSeen = record.ip;
                ++index;
            }
            // Passes hold the lock throughout, so a reader sees none or all of a pass.
            ok = ok && (index == 0 || index == kDevices) && getDeviceCount() == index;
            EXPECT_TRUE(ok) << "read " << reads << " saw " << index << " records";
            fullReads += index == kDevices;
        }
        if (++reads % 3 == 0) clearDeviceList();
        std::this_thread::yield();
    } while (ok && (reads < kReads || fullReads < kFullReads) && reads < 1000 * kReads);

    stop = true;
    setRefresh();
    worker.join();
    setRefreshSignal(nullptr);
    EXPECT_GE(fullReads, kFullReads) << "the passes never got the lock";
    RecordProperty("reads", reads);
    RecordProperty("fullReads", fullReads);
}

}  // namespace
}  // namespace zelk
