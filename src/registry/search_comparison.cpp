#include "registry/search_comparison.h"

#include <cstring>
#include <unordered_map>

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
    std::unordered_map<std::uint64_t, std::size_t> earlier;
    earlier.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) earlier.emplace(macKey(before[i].mac), i);
    std::vector<bool> seen(before.size(), false);
    SearchComparison comparison;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto found = earlier.find(macKey(after[i].mac));
        if (found == earlier.end()) {
            comparison.added.push_back(i);
            continue;
        }
        seen[found->second] = true;
        if (const unsigned changes = deviceChanges(before[found->second], after[i]))
            comparison.changed.push_back({found->second, i, changes});
    }
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!seen[i]) comparison.gone.push_back(i);
    return comparison;
}

}  // namespace zelk
