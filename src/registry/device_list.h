// The one process-wide store of discovered devices and the lock that guards it.
//
// Threads: the discovery pass adds on the worker thread while it holds g_deviceLock; the UI
// thread reads (rows, the selected device, sorting) and clears. Every access but
// getDeviceCount() happens with g_deviceLock held. g_deviceLock also serialises every
// exchange on the discovery socket and its packet buffer, so its holders must never wait
// for the other thread while they hold it.
//
// A snapshot (share()) hands the records to another thread without a copy: from then on the
// list never writes into them, and its next change works on a copy of its own, made once
// (prepareForChanges, which a pass calls before its request, so the copy never falls inside
// a burst). The snapshot's reader needs no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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

using DeviceRecords = std::vector<DeviceRecord>;
// The records as they were when shared; never changed afterwards.
using DeviceSnapshot = std::shared_ptr<const DeviceRecords>;

// Record copies stored flat in insertion order, with an index by their 6 MAC bytes. A
// device seen again is replaced where it stands. Once the storage exists (the first add),
// neither an add nor a replace allocates: the array is reserved for kMaxDevices (only the
// pages written become resident) and the index is a fixed open-addressing table. A
// reference to a stored record is valid only until the next add-or-replace or clear.
class DeviceList {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    StoreResult addOrReplace(const DeviceRecord& record);
    // Where the record with this MAC stands (from 0, in insertion order), or npos. Positions
    // stay as they are until the next clear.
    std::size_t positionOf(const MacAddress& mac) const;
    // The same look-up, kept for an addOrReplaceAt that follows it, so that a store at the
    // kernel's pace looks its MAC up once. Valid until the list next changes.
    struct Place {
        std::size_t slot = npos;      // in the index; npos before the list has storage
        std::size_t position = npos;  // npos: not listed
    };
    Place placeOf(const MacAddress& mac) const;
    // addOrReplace of a record whose MAC placeOf gave this place, with no change between.
    StoreResult addOrReplaceAt(const Place& place, const DeviceRecord& record);
    // The record at a position below count(); the caller holds g_deviceLock.
    const DeviceRecord& at(std::size_t position) const { return (*m_records)[position]; }
    // Ask the processor for the memory that a look-up of this MAC, or the append that many
    // records ahead, will touch: a burst's replies then wait for memory together, not one
    // after the other. They change nothing.
    void prefetchLookUp(const MacAddress& mac) const;
    void prefetchAppend(std::size_t ahead) const;
    // Faults in the storage of the next kTouchedAhead records, where the list has no
    // records yet: called while the pass has nothing queued (and before its request), so
    // that a burst's appends do not wait for the kernel's fresh pages one at a time. Before
    // the request it goes as far as the list held before its last clear, since a network
    // mostly answers as it did. Only that much ahead is touched, and releaseAhead gives back
    // what the pass did not fill, so the memory the list holds stays about what it stores.
    static constexpr std::size_t kTouchedAhead = 512;
    void touchAhead();
    // At the pass's end: the pages touched ahead that hold no record go back to the system.
    void releaseAhead();
    // Marks the stored record of this MAC as having met a conflicting reply; true when it
    // was listed and not marked before.
    bool flagConflict(const MacAddress& mac);
    // Adds adapters (DeviceRecord::answeredOn bits) to the stored record of this MAC.
    void addAdapters(const MacAddress& mac, std::uint32_t answeredOn);
    void clear();
    std::size_t count() const { return m_count.load(std::memory_order_acquire); }

    // The records as they are now, shared until the list next changes. The caller holds
    // g_deviceLock.
    DeviceSnapshot share();
    // Makes the list's own copy now if a snapshot still shares its records.
    void prepareForChanges();

    // Read-only visit from first to last; the caller holds g_deviceLock.
    DeviceRecords::const_iterator begin() const;
    DeviceRecords::const_iterator end() const;

  private:
    static std::size_t homeSlotOf(const MacAddress& mac);
    std::size_t slotIndexOf(const MacAddress& mac) const;
    std::uint32_t* slotOf(const MacAddress& mac) { return &m_slots[slotIndexOf(mac)]; }

    std::shared_ptr<DeviceRecords> m_records;
    bool m_shared = false;      // a snapshot holds m_records: change a copy
    std::size_t m_touched = 0;  // records' storage faulted in from the start of m_records
    std::size_t m_heldBeforeClear = 0;
    // Position + 1 of the record with a MAC, 0 for a free slot; twice the cap in size, so
    // a probe stays short even in a full list.
    std::vector<std::uint32_t> m_slots;
    std::atomic<std::size_t> m_count{0};
};

extern DeviceList g_deviceList;
extern std::recursive_mutex g_deviceLock;

// Stores a copy of the record.
StoreResult addOrReplaceDevice(const DeviceRecord& record);
// Empties the list and counts the clear, then, with the lock released, asks for a new
// discovery pass.
void clearDeviceList();
// Any thread, no lock needed: how many clearDeviceList calls have emptied the list so far.
// Counted under g_deviceLock together with the clear, so a copy of the list taken under the
// lock with this count beside it tells whether a later clear made it stale.
std::uint64_t deviceListClears();
// Safe without g_deviceLock: a count that was current at some moment.
int getDeviceCount();

// clearDeviceList's refresh signal. The discovery worker installs the signal of its refresh
// event; until one is installed the clear signals nothing.
using RefreshSignal = void (*)();
void setRefreshSignal(RefreshSignal signal);

}  // namespace zelk
