// The one process-wide store of discovered devices and the lock that guards it.
//
// Threads: the discovery pass adds on the worker thread while it holds g_deviceLock; the UI
// thread reads (rows, the selected device, sorting) and clears. Every access but
// getDeviceCount() happens with g_deviceLock held. g_deviceLock also serialises every
// exchange on the discovery socket and its packet buffer, so its holders must never wait
// for the other thread while they hold it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

// The most devices the list holds. A network (or a host that pretends to be one) may
// answer with any number of MACs; past this many the memory and the rows a window shows
// would grow without end, so further new MACs are refused until the list is cleared.
inline constexpr std::size_t kMaxDevices = 65536;

enum class StoreResult {
    Added,         // a MAC not seen before, appended
    Replaced,      // a MAC already listed, replaced where it stands
    RefusedByCap,  // a new MAC while the list already holds kMaxDevices
};

// Owned record copies in insertion order, keyed by their 6 MAC bytes. A device seen again
// is replaced where it stands. A reference to a stored record is valid only until the next
// add-or-replace or clear.
class DeviceList {
  public:
    using Records = std::vector<std::unique_ptr<DeviceRecord>>;

    StoreResult addOrReplace(std::unique_ptr<DeviceRecord> copy);
    // Marks the stored record of this MAC as having met a conflicting reply; true when it
    // was listed and not marked before.
    bool flagConflict(const MacAddress& mac);
    void clear();
    std::size_t count() const { return m_count.load(std::memory_order_acquire); }

    // Read-only visit from first to last; the caller holds g_deviceLock.
    Records::const_iterator begin() const { return m_records.begin(); }
    Records::const_iterator end() const { return m_records.end(); }

  private:
    static std::uint64_t keyOf(const MacAddress& mac);

    Records m_records;
    std::unordered_map<std::uint64_t, std::size_t> m_indexByMac;
    std::atomic<std::size_t> m_count{0};
};

extern DeviceList g_deviceList;
extern std::recursive_mutex g_deviceLock;

// Stores a heap copy of the record (made before the lock is taken).
StoreResult addOrReplaceDevice(const DeviceRecord& record);
// Takes g_deviceLock; see DeviceList::flagConflict.
bool flagConflictingDevice(const MacAddress& mac);
// Empties the list, then, with the lock released, asks for a new discovery pass.
void clearDeviceList();
// Safe without g_deviceLock: a count that was current at some moment.
int getDeviceCount();

// clearDeviceList's refresh signal. The discovery worker installs the signal of its refresh
// event; until one is installed the clear signals nothing.
using RefreshSignal = void (*)();
void setRefreshSignal(RefreshSignal signal);

}  // namespace zelk
