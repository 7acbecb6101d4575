#include "registry/device_list.h"

#include <atomic>

namespace zelk {

DeviceList g_deviceList;
std::recursive_mutex g_deviceLock;

namespace {
std::atomic<RefreshSignal> g_refreshSignal{nullptr};
}

std::uint64_t DeviceList::keyOf(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

StoreResult DeviceList::addOrReplace(std::unique_ptr<DeviceRecord> copy) {
    // The index replaces a walk of the list per add; the order and the replace-in-place
    // rule stay those of the plain sequence.
    const std::uint64_t key = keyOf(copy->mac);
    if (const auto found = m_indexByMac.find(key); found != m_indexByMac.end()) {
        // A device that answers through several adapters keeps all of them.
        copy->answeredOn |= m_records[found->second]->answeredOn;
        m_records[found->second] = std::move(copy);
        return StoreResult::Replaced;
    }
    if (m_records.size() >= kMaxDevices) return StoreResult::RefusedByCap;
    // Appended first, indexed second: an allocation that fails in either leaves the list
    // as it was.
    m_records.push_back(std::move(copy));
    try {
        m_indexByMac.emplace(key, m_records.size() - 1);
    } catch (...) {
        m_records.pop_back();
        throw;
    }
    m_count.store(m_records.size(), std::memory_order_release);
    return StoreResult::Added;
}

void DeviceList::clear() {
    m_records.clear();
    m_indexByMac.clear();
    m_count.store(0, std::memory_order_release);
}

StoreResult addOrReplaceDevice(const DeviceRecord& record) {
    auto copy = std::make_unique<DeviceRecord>(record);
    std::lock_guard lock(g_deviceLock);
    return g_deviceList.addOrReplace(std::move(copy));
}

void clearDeviceList() {
    {
        std::lock_guard lock(g_deviceLock);
        g_deviceList.clear();
    }
    if (RefreshSignal signal = g_refreshSignal.load()) signal();
}

int getDeviceCount() {
    return static_cast<int>(g_deviceList.count());
}

void setRefreshSignal(RefreshSignal signal) {
    g_refreshSignal.store(signal);
}

}  // namespace zelk
