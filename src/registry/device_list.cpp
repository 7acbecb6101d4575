/*
 * Keeps device records in one flat array in insertion order and finds them through an
 * open-addressing index from MAC to position. Adds and edits first go through prepareForChanges,
 * which creates the storage or, after share, swaps in a private copy; the index survives that copy
 * because positions do not move. Array and index come and go together, so an empty index means no
 * storage. Pages can be touched ahead of a burst and the unused ones released after it, with
 * m_touched carrying the state between the two.
 */
#include "registry/device_list.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace zelk {

DeviceList g_deviceList;
// Recursive, so a thread that already holds it can still call addOrReplaceDevice or
// clearDeviceList.
std::recursive_mutex g_deviceLock;

namespace {

std::atomic<RefreshSignal> g_refreshSignal{nullptr};
std::atomic<std::uint64_t> g_clears{0};

constexpr std::size_t kSlotCount = 2 * kMaxDevices;  // a power of two
static_assert((kSlotCount & (kSlotCount - 1)) == 0);
// A slot stores position + 1, so the largest entry, kMaxDevices itself, must fit in 32 bits.
static_assert(kMaxDevices < UINT32_MAX);

std::uint64_t keyOf(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

std::shared_ptr<DeviceRecords> emptyStorage() {
    auto records = std::make_shared<DeviceRecords>();
    records->reserve(kMaxDevices);
    return records;
}

// One shared empty vector, so that begin() and end() of a list without storage are iterators of
// the same container.
const DeviceRecords& noRecords() {
    static const DeviceRecords none;
    return none;
}

}  // namespace

std::size_t DeviceList::homeSlotOf(const MacAddress& mac) {
    // Fibonacci hashing spreads MACs that differ only in their last bytes.
    constexpr int kShift = 64 - 17;
    // The shift keeps the product's top 17 bits: 2^17 = 131072 = 2 * 65536 slots. A different cap
    // needs a different shift.
    static_assert(std::size_t{1} << (64 - kShift) == kSlotCount);
    return static_cast<std::size_t>((keyOf(mac) * 0x9E3779B97F4A7C15ull) >> kShift);
}

void DeviceList::prefetchLookUp(const MacAddress& mac) const {
    if (!m_slots.empty()) __builtin_prefetch(&m_slots[homeSlotOf(mac)]);
}

void DeviceList::prefetchAppend(std::size_t ahead) const {
    if (!m_records || m_records->size() + ahead >= m_records->capacity()) return;
    const auto* record =
        reinterpret_cast<const char*>(m_records->data() + m_records->size() + ahead);
    for (std::size_t at = 0; at < sizeof(DeviceRecord); at += 64)
        __builtin_prefetch(record + at, 1);
}

void DeviceList::touchAhead() {
    if (!m_records || m_shared) return;
    // With 100 records this reaches 612; on an empty list that held 2000 before its clear, it
    // reaches 2000. The capacity bounds both.
    const std::size_t until = std::min(
        std::max(m_records->size() + kTouchedAhead, m_heldBeforeClear), m_records->capacity());
    m_heldBeforeClear = 0;  // only the pass's first touch goes that far
    if (m_touched >= until) return;
    // The reserve is storage the vector owns but holds no record in yet: a byte written per
    // page makes the kernel supply the page now.
    auto* storage = reinterpret_cast<volatile char*>(m_records->data());
    constexpr std::size_t kPage = 4096;
    std::size_t at = std::max(m_touched, m_records->size()) * sizeof(DeviceRecord);
    at = (at + kPage - 1) / kPage * kPage;
    for (const std::size_t end = until * sizeof(DeviceRecord); at < end; at += kPage)
        storage[at] = 0;
    m_touched = until;
}

void DeviceList::releaseAhead() {
    if (!m_records || m_shared || m_touched <= m_records->size()) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto base = reinterpret_cast<std::uintptr_t>(m_records->data());
    // Rounded inward at both ends, so a page that also holds live records or memory past the
    // touched part stays. If the records end at address 10000 and the touched part at 30000, the
    // four pages from 12288 to 28672 go.
    const std::uintptr_t from =
        (base + m_records->size() * sizeof(DeviceRecord) + kPage - 1) / kPage * kPage;
    const std::uintptr_t to = (base + m_touched * sizeof(DeviceRecord)) / kPage * kPage;
    // Storage past the last record holds no object, so its contents may go.
    if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    m_touched = m_records->size();
}

// Linear probing that ends at the MAC's slot or at the free slot where it would go. It needs a
// non-empty index. The loop ends because at most half the slots are ever filled, and a free slot
// proves absence because entries are never removed singly.
std::size_t DeviceList::slotIndexOf(const MacAddress& mac) const {
    std::size_t slot = homeSlotOf(mac);
    for (;;) {
        const std::uint32_t entry = m_slots[slot];
        if (entry == 0 || (*m_records)[entry - 1].mac == mac) return slot;
        slot = (slot + 1) & (kSlotCount - 1);
    }
}

std::size_t DeviceList::positionOf(const MacAddress& mac) const {
    return placeOf(mac).position;
}

void DeviceList::prepareForChanges() {
    if (!m_records) {
        m_records = emptyStorage();
        m_slots.assign(kSlotCount, 0);
        m_touched = 0;
    } else if (m_shared) {
        auto own = emptyStorage();
        own->assign(m_records->begin(), m_records->end());
        m_records = std::move(own);
        // Copying has already written the pages of these records, but none of the new reserve
        // behind them.
        m_touched = m_records->size();
    }
    m_shared = false;
}

DeviceList::Place DeviceList::placeOf(const MacAddress& mac) const {
    if (m_slots.empty()) return {};
    const std::size_t slot = slotIndexOf(mac);
    const std::uint32_t entry = m_slots[slot];
    return {slot, entry == 0 ? npos : entry - 1};
}

StoreResult DeviceList::addOrReplace(const DeviceRecord& record) {
    prepareForChanges();
    return addOrReplaceAt(placeOf(record.mac), record);
}

StoreResult DeviceList::addOrReplaceAt(const Place& place, const DeviceRecord& record) {
    prepareForChanges();  // a copy keeps the positions, so the place stays right
    // The place was taken before any storage existed. The storage is there now, so addOrReplace
    // looks up a real slot and this branch is not taken again.
    if (place.slot == npos) return addOrReplace(record);
    std::uint32_t* slot = &m_slots[place.slot];
    if (*slot != 0) {
        DeviceRecord& stored = (*m_records)[*slot - 1];
        // A device that answers through several adapters keeps all of them.
        const std::uint32_t answeredOn = stored.answeredOn | record.answeredOn;
        stored = record;
        stored.answeredOn = answeredOn;
        return StoreResult::Replaced;
    }
    // Checked only for a new MAC, so a full list still accepts replacements. The slot is written
    // after the append, when the size equals position + 1: the first record stores 1.
    if (m_records->size() >= kMaxDevices) return StoreResult::RefusedByCap;
    m_records->push_back(record);  // within the reserve: cannot throw
    *slot = static_cast<std::uint32_t>(m_records->size());
    m_count.store(m_records->size(), std::memory_order_release);
    return StoreResult::Added;
}

bool DeviceList::flagConflict(const MacAddress& mac) {
    if (!m_records || m_records->empty()) return false;
    if (*slotOf(mac) == 0) return false;
    prepareForChanges();  // a snapshot keeps the records as they were
    DeviceRecord& record = (*m_records)[*slotOf(mac) - 1];
    if (record.conflictingReply) return false;
    record.conflictingReply = 1;
    return true;
}

void DeviceList::addAdapters(const MacAddress& mac, std::uint32_t answeredOn) {
    if (!m_records || m_records->empty() || *slotOf(mac) == 0) return;
    // Tested before prepareForChanges, so a repeat costs no copy of a shared list: stored bits 011
    // with 001 added stay 011.
    if (((*m_records)[*slotOf(mac) - 1].answeredOn | answeredOn) ==
        (*m_records)[*slotOf(mac) - 1].answeredOn)
        return;
    prepareForChanges();  // a snapshot keeps the records as they were
    (*m_records)[*slotOf(mac) - 1].answeredOn |= answeredOn;
}

void DeviceList::clear() {
    if (m_records) m_heldBeforeClear = m_records->size();
    if (m_shared) {
        m_records.reset();  // the snapshot keeps its records; the next add starts afresh
        m_slots.clear();
        m_shared = false;
    } else if (m_records) {
        // Clearing keeps the capacity and the touched pages, so m_touched stays true for the next
        // pass.
        m_records->clear();
        std::fill(m_slots.begin(), m_slots.end(), 0);
    }
    m_count.store(0, std::memory_order_release);
}

DeviceSnapshot DeviceList::share() {
    // An empty list hands out a separate vector and stays unshared, so its reserved storage
    // remains usable without a copy.
    if (!m_records || m_records->empty()) return std::make_shared<const DeviceRecords>();
    m_shared = true;
    return m_records;
}

DeviceRecords::const_iterator DeviceList::begin() const {
    return m_records ? m_records->cbegin() : noRecords().cbegin();
}

DeviceRecords::const_iterator DeviceList::end() const {
    return m_records ? m_records->cend() : noRecords().cend();
}

StoreResult addOrReplaceDevice(const DeviceRecord& record) {
    std::lock_guard lock(g_deviceLock);
    return g_deviceList.addOrReplace(record);
}

void clearDeviceList() {
    {
        std::lock_guard lock(g_deviceLock);
        g_deviceList.clear();
        g_clears.fetch_add(1);
    }
    if (RefreshSignal signal = g_refreshSignal.load()) signal();
}

std::uint64_t deviceListClears() {
    return g_clears.load();
}

int getDeviceCount() {
    return static_cast<int>(g_deviceList.count());
}

void setRefreshSignal(RefreshSignal signal) {
    g_refreshSignal.store(signal);
}

}  // namespace zelk
