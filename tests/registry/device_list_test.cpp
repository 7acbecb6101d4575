#include "registry/device_list.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "registry_test_support.h"

namespace zelk {
namespace {

using namespace zelk::test;
using namespace std::chrono_literals;

std::atomic<int> g_signals{0};
std::atomic<int> g_countSeenBySignal{-1};
std::atomic<bool> g_lockFreeAtSignal{false};

// Runs where the worker's refresh event would be set: it notes what the worker would find.
void recordSignal() {
    g_countSeenBySignal = getDeviceCount();
    g_lockFreeAtSignal = std::async(std::launch::async, [] {
                             if (!g_deviceLock.try_lock()) return false;
                             g_deviceLock.unlock();
                             return true;
                         }).get();
    ++g_signals;
}

class DeviceListTest : public testing::Test {
  protected:
    void SetUp() override {
        setRefreshSignal(nullptr);
        clearDeviceList();
        setRefreshSignal(&recordSignal);
        g_signals = 0;
        g_countSeenBySignal = -1;
        g_lockFreeAtSignal = false;
    }
    void TearDown() override { setRefreshSignal(nullptr); }
};

TEST_F(DeviceListTest, KeepsInsertionOrderAndReplacesInPlace) {
    const MacAddress a = testMac(0x30), b = testMac(0x10), c = testMac(0x20);
    {
        // The discovery pass holds the lock around its adds; each add takes it again.
        std::lock_guard pass(g_deviceLock);
        addOrReplaceDevice(testDevice(a, "10.0.0.1", "a", 1));
        addOrReplaceDevice(testDevice(b, "10.0.0.2", "b", 2));
        addOrReplaceDevice(testDevice(c, "10.0.0.3", "c", 3));
    }
    EXPECT_EQ(storedMacs(), (std::vector<MacAddress>{a, b, c}));

    addOrReplaceDevice(testDevice(b, "10.9.9.9", "b again", 5));
    EXPECT_EQ(getDeviceCount(), 3);
    EXPECT_EQ(storedMacs(), (std::vector<MacAddress>{a, b, c}));
    std::lock_guard lock(g_deviceLock);
    const DeviceRecord& replaced = *std::next(g_deviceList.begin());
    EXPECT_EQ(replaced.ip, inet_addr("10.9.9.9"));
    EXPECT_STREQ(replaced.name, "b again");
    EXPECT_STREQ(modelName(replaced), "Harrier");
    // Positions follow the insertion order, replaced or not, until the list is cleared.
    EXPECT_EQ(g_deviceList.positionOf(a), 0u);
    EXPECT_EQ(g_deviceList.positionOf(b), 1u);
    EXPECT_EQ(g_deviceList.positionOf(c), 2u);
    EXPECT_EQ(g_deviceList.positionOf(testMac(0x40)), DeviceList::npos);
    clearDeviceList();
    EXPECT_EQ(g_deviceList.positionOf(a), DeviceList::npos);
}

// All six bytes are the key, each in its own place; nothing else is.
TEST_F(DeviceListTest, IdentityIsTheSixMacBytesOnly) {
    const MacAddress macs[] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0},    {0, 0, 1, 0, 0, 0},
                               {0, 0, 0, 0, 1, 0}, {0xFF, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}};
    for (const MacAddress& mac : macs) addOrReplaceDevice(testDevice(mac, "10.0.0.5", "same"));
    EXPECT_EQ(getDeviceCount(), 6);
    EXPECT_EQ(storedMacs(), std::vector<MacAddress>(std::begin(macs), std::end(macs)));
}

// A full list refuses new MACs but still replaces the ones it holds; a clear makes room.
TEST_F(DeviceListTest, HoldsAtMostTheCapOfDevices) {
    const auto macOf = [](std::size_t n) {
        return MacAddress{0x02,
                          0x5B,
                          0,
                          static_cast<std::uint8_t>(n >> 16),
                          static_cast<std::uint8_t>(n >> 8),
                          static_cast<std::uint8_t>(n)};
    };
    for (std::size_t n = 0; n < kMaxDevices; ++n)
        ASSERT_EQ(addOrReplaceDevice(testDevice(macOf(n), "10.0.0.1", "d")), StoreResult::Added);
    EXPECT_EQ(addOrReplaceDevice(testDevice(macOf(kMaxDevices), "10.0.0.2", "new")),
              StoreResult::RefusedByCap);
    EXPECT_EQ(addOrReplaceDevice(testDevice(macOf(7), "10.0.0.3", "again")), StoreResult::Replaced);
    EXPECT_EQ(getDeviceCount(), static_cast<int>(kMaxDevices));
    {
        std::lock_guard lock(g_deviceLock);
        EXPECT_STREQ(std::next(g_deviceList.begin(), 7)->name, "again");
    }
    clearDeviceList();
    EXPECT_EQ(addOrReplaceDevice(testDevice(macOf(kMaxDevices), "10.0.0.2", "new")),
              StoreResult::Added);
}

// The share of the whole pages in [from, to) that the process holds in memory.
double residentShare(const void* from, const void* to) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (last <= first) return 0;
    std::vector<unsigned char> pages((last - first) / page);
    if (mincore(reinterpret_cast<void*>(first), last - first, pages.data()) != 0) return -1;
    std::size_t resident = 0;
    for (unsigned char entry : pages) resident += entry & 1;
    return double(resident) / double(pages.size());
}

// A search's records are handed over, so the next pass fills fresh storage: the pages for
// as many records as the list held are supplied before the pass's request, not one by one
// inside its burst, and what the pass did not fill goes back at its end.
TEST_F(DeviceListTest, TheNextPassesStorageIsSuppliedBeforeItsRequestAndTheRestGivenBack) {
    constexpr unsigned kBefore = 4000;  // 2 MB of records, far beyond kTouchedAhead
    for (unsigned n = 0; n < kBefore; ++n)
        ASSERT_EQ(addOrReplaceDevice(testDevice(n, "10.0.0.1", "d")), StoreResult::Added);
    DeviceSnapshot handedOver;
    {
        std::lock_guard lock(g_deviceLock);
        handedOver = g_deviceList.share();
    }
    clearDeviceList();
    std::lock_guard pass(g_deviceLock);
    g_deviceList.prepareForChanges();
    g_deviceList.touchAhead();
    // Only now is a record written, to learn where the storage is.
    ASSERT_EQ(g_deviceList.addOrReplace(testDevice(1, "10.0.0.2", "first")), StoreResult::Added);
    const auto* start = reinterpret_cast<const char*>(&g_deviceList.at(0));
    const char* filled = start + sizeof(DeviceRecord);
    const char* beforeEnd = start + kBefore * sizeof(DeviceRecord);
    EXPECT_EQ(residentShare(filled, beforeEnd), 1.0);
    g_deviceList.releaseAhead();
    EXPECT_EQ(residentShare(filled, beforeEnd), 0.0);
    EXPECT_STREQ(g_deviceList.at(0).name, "first");
    EXPECT_EQ(handedOver->size(), kBefore);
}

// A snapshot is handed to the window without a copy; what the list does later never shows
// in it, and the list goes on as if it had not been shared.
TEST_F(DeviceListTest, ASnapshotKeepsItsRecordsWhateverTheListDoesLater) {
    addOrReplaceDevice(testDevice(testMac(1), "10.0.0.1", "one"));
    addOrReplaceDevice(testDevice(testMac(2), "10.0.0.2", "two"));
    DeviceSnapshot first;
    {
        std::lock_guard lock(g_deviceLock);
        first = g_deviceList.share();
        g_deviceList.prepareForChanges();
    }
    addOrReplaceDevice(testDevice(testMac(2), "10.9.9.9", "two again"));
    addOrReplaceDevice(testDevice(testMac(3), "10.0.0.3", "three"));
    ASSERT_EQ(first->size(), 2u);
    EXPECT_STREQ((*first)[1].name, "two");
    EXPECT_EQ((*first)[1].ip, inet_addr("10.0.0.2"));
    EXPECT_EQ(storedMacs(), (std::vector<MacAddress>{testMac(1), testMac(2), testMac(3)}));

    DeviceSnapshot second;
    {
        std::lock_guard lock(g_deviceLock);
        second = g_deviceList.share();
        EXPECT_STREQ(std::next(g_deviceList.begin())->name, "two again");
    }
    clearDeviceList();
    ASSERT_EQ(second->size(), 3u);
    EXPECT_STREQ((*second)[2].name, "three");
    // Cleared after sharing: the index starts afresh with the records.
    EXPECT_EQ(addOrReplaceDevice(testDevice(testMac(2), "10.0.0.7", "new")), StoreResult::Added);
    EXPECT_EQ(storedMacs(), (std::vector<MacAddress>{testMac(2)}));
    EXPECT_EQ(first->size(), 2u);
}

TEST_F(DeviceListTest, StoresACopyOfTheCallersRecord) {
    DeviceRecord record = testDevice(testMac(1), "10.0.0.1", "original");
    addOrReplaceDevice(record);
    std::strcpy(record.name, "changed");
    record.ip = 0;
    std::lock_guard lock(g_deviceLock);
    const DeviceRecord& stored = *g_deviceList.begin();
    EXPECT_NE(&stored, &record);
    EXPECT_STREQ(stored.name, "original");
    EXPECT_EQ(stored.ip, inet_addr("10.0.0.1"));
}

TEST_F(DeviceListTest, ClearEmptiesThenSignalsWithTheLockReleased) {
    for (std::uint8_t i = 0; i < 25; ++i)
        addOrReplaceDevice(testDevice(testMac(i), "10.0.0.1", "d"));
    ASSERT_EQ(getDeviceCount(), 25);

    clearDeviceList();
    EXPECT_EQ(g_signals, 1);
    EXPECT_EQ(g_countSeenBySignal, 0);
    EXPECT_TRUE(g_lockFreeAtSignal);
    EXPECT_EQ(getDeviceCount(), 0);
    EXPECT_TRUE(storedMacs().empty());

    // An empty list is cleared and signalled all the same, once per clear.
    clearDeviceList();
    clearDeviceList();
    EXPECT_EQ(g_signals, 3);
    EXPECT_TRUE(g_lockFreeAtSignal);

    // And the list fills again from the start.
    addOrReplaceDevice(testDevice(testMac(7), "10.0.0.1", "d"));
    EXPECT_EQ(storedMacs(), (std::vector<MacAddress>{testMac(7)}));
}

// A clear waits for a pass that holds the lock, then empties what the pass found.
TEST_F(DeviceListTest, ClearDuringAPassWaitsForItsEnd) {
    std::promise<void> passHoldsLock;
    std::promise<void> endPass;
    std::thread pass([&] {
        std::lock_guard lock(g_deviceLock);
        passHoldsLock.set_value();
        endPass.get_future().wait();
        for (std::uint8_t i = 0; i < 3; ++i)
            addOrReplaceDevice(testDevice(testMac(i), "10.0.0.1", "d"));
    });
    passHoldsLock.get_future().wait();
    auto clear = std::async(std::launch::async, [] { clearDeviceList(); });
    EXPECT_EQ(clear.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(g_signals, 0);

    endPass.set_value();
    pass.join();
    clear.get();
    EXPECT_EQ(getDeviceCount(), 0);
    EXPECT_EQ(g_signals, 1);
}

}  // namespace
}  // namespace zelk
