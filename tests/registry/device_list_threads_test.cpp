// The worker and the UI thread on the list at once, in the pattern of the program: passes
// that hold the lock around their adds, rebuilds that read under it, counts taken without
// it, and clears. Run it under the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "registry/device_list.h"
#include "registry_test_support.h"

namespace zelk {
namespace {

using namespace zelk::test;

constexpr int kDevices = 40;
constexpr int kReads = 2000;
constexpr int kFullReads = 20;

// Each pass finds devices 0..kDevices-1 in that order, some of them twice (a duplicate
// reply), and stamps every record with its pass number.
void runPasses(const std::atomic<bool>& stop) {
    for (int pass = 1; !stop; ++pass) {
        std::lock_guard lock(g_deviceLock);
        for (int i = 0; i < kDevices; ++i) {
            DeviceRecord record = makeRecord(macEndingIn(static_cast<std::uint8_t>(i)), "10.0.0.1",
                                             "device", static_cast<std::uint8_t>(i % 17));
            record.ip = static_cast<std::uint32_t>(pass);
            addOrReplaceDevice(record);
            if (i % 7 == 3) addOrReplaceDevice(record);
        }
        std::this_thread::yield();  // the quiet second that ends a pass
    }
}

TEST(DeviceListThreads, ReadersSeeWholePassesInInsertionOrder) {
    setRefreshSignal(nullptr);
    clearDeviceList();

    std::atomic<bool> stop{false};
    std::thread worker([&] { runPasses(stop); });

    int reads = 0, fullReads = 0, clears = 0;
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
                formatMac(record->mac, mac);
                ok = ok && record->mac == macEndingIn(static_cast<std::uint8_t>(index)) &&
                     modelName(*record) != nullptr && std::strcmp(record->name, "device") == 0 &&
                     (index == 0 || record->ip == passSeen);
                passSeen = record->ip;
                ++index;
            }
            // Passes hold the lock throughout, so a reader sees none or all of a pass.
            ok = ok && (index == 0 || index == kDevices) && getDeviceCount() == index;
            EXPECT_TRUE(ok) << "read " << reads << " saw " << index << " records";
            fullReads += index == kDevices;
        }
        if (++reads % 5 == 0) {
            clearDeviceList();
            ++clears;
        }
        std::this_thread::yield();
    } while (ok && (reads < kReads || fullReads < kFullReads) && reads < 100 * kReads);
    stop = true;
    worker.join();
    EXPECT_GE(fullReads, kFullReads) << "the passes never got the lock";

    RecordProperty("reads", reads);
    RecordProperty("fullReads", fullReads);
    RecordProperty("clears", clears);
}

}  // namespace
}  // namespace zelk
