#include "registry/search_comparison.h"

#include <cstring>
#include <vector>

namespace zelk {
namespace {

std::uint64_t macKey(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

bool sameName(const DeviceRecord& a, const DeviceRecord& b) {
    const std::size_t length = strnlen(a.name, sizeof a.name);
    return length == strnlen(b.name, sizeof b.name) && std::memcmp(a.name, b.name, length) == 0;
}

// The two lines of a record that a comparison reads: its MAC, address and name, then its
// mask and gateway.
void prefetchCompared(const DeviceRecord& record) {
    __builtin_prefetch(&record.mac);
    __builtin_prefetch(&record.mask);
}

// MAC to position in one search: an open-addressing table sized once, so that a search of
// 50,000 devices costs no allocation per device and a look-up reads one slot, not a node.
class MacPositions {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit MacPositions(std::span<const DeviceRecord> records) {
        std::size_t size = 16;
        for (m_shift = 60; size < 2 * records.size(); --m_shift) size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, Slot{});
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i + 16 < records.size()) __builtin_prefetch(&records[i + 16].mac);
            Slot& slot = m_slots[slotOf(macKey(records[i].mac))];
            if (slot.positionPlusOne == 0) slot = {macKey(records[i].mac), i + 1};
        }
    }
    std::size_t find(std::uint64_t key) const {
        const Slot& slot = m_slots[slotOf(key)];
        return slot.positionPlusOne == 0 ? npos : slot.positionPlusOne - 1;
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::size_t positionPlusOne = 0;  // 0: free
    };
    std::size_t slotOf(std::uint64_t key) const {
        // Fibonacci hashing spreads MACs that differ only in their last bytes.
        std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[slot].positionPlusOne != 0 && m_slots[slot].key != key)
            slot = (slot + 1) & m_mask;
        return slot;
    }
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    int m_shift = 60;  // 64 less the table's size in bits
};

}  // namespace

unsigned deviceChanges(const DeviceRecord& before, const DeviceRecord& after) {
    unsigned changes = 0;
    if (before.ip != after.ip) changes |= ChangedAddress;
    if (before.mask != after.mask) changes |= ChangedMask;
    if (before.gateway != after.gateway) changes |= ChangedGateway;
    if (!sameName(before, after)) changes |= ChangedName;
    if (before.modelCode != after.modelCode) changes |= ChangedProduct;
    return changes;
}

SearchComparison compareSearches(std::span<const DeviceRecord> before,
                                 std::span<const DeviceRecord> after) {
    // Two searches of 50,000 devices are 55 MB of records, mostly out of the cache: each
    // record's lines are asked for ahead of their use, so that the misses overlap instead
    // of coming one after the other (most of the window's time for a later search).
    constexpr std::size_t kLookAhead = 8, kCompareAhead = 16;
    const MacPositions earlier(before);
    std::size_t found[kCompareAhead];  // by place in after, modulo kCompareAhead
    std::vector<bool> seen(before.size(), false);
    SearchComparison comparison;
    for (std::size_t i = 0; i < after.size() + kCompareAhead; ++i) {
        if (i < after.size()) prefetchCompared(after[i]);
        if (i >= kLookAhead && i - kLookAhead < after.size()) {
            const std::size_t j = i - kLookAhead;
            const std::size_t at = earlier.find(macKey(after[j].mac));
            if (at != MacPositions::npos) prefetchCompared(before[at]);
            found[j % kCompareAhead] = at;
        }
        if (i < kCompareAhead) continue;
        const std::size_t k = i - kCompareAhead, at = found[k % kCompareAhead];
        if (at == MacPositions::npos) {
            comparison.added.push_back(k);
            continue;
        }
        seen[at] = true;
        if (const unsigned changes = deviceChanges(before[at], after[k]))
            comparison.changed.push_back({at, k, changes});
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!seen[i]) comparison.gone.push_back(i);
    return comparison;
}

}  // namespace zelk
