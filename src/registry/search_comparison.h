// What changed between two searches: the devices that are new, the ones that no longer
// answer and the ones whose address, mask, gateway, name or product changed, by MAC (an
// address changes, the MAC does not). The window marks its rows with it and zelkctl's
// list --watch prints it, so both tell the same story.
//
// Threads: any; a pure function of its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

// What differs in a device that answered both searches.
enum DeviceChange : unsigned {
    ChangedAddress = 1u << 0,
    ChangedMask = 1u << 1,
    ChangedGateway = 1u << 2,
    ChangedName = 1u << 3,
    ChangedProduct = 1u << 4,
};

// The fields of a record a user can see changed; 0 for the same device as before.
unsigned deviceChanges(const DeviceRecord& before, const DeviceRecord& after);

struct SearchComparison {
    struct Changed {
        std::size_t before;  // index into the earlier search
        std::size_t after;   // index into the later one
        unsigned changes;    // DeviceChange bits, never 0
    };
    std::vector<std::size_t> added;  // indices into the later search, in its order
    std::vector<Changed> changed;    // in the later search's order
    std::vector<std::size_t> gone;   // indices into the earlier search, in its order
};

// Each search holds a MAC at most once (as a pass's list does).
SearchComparison compareSearches(std::span<const DeviceRecord> before,
                                 std::span<const DeviceRecord> after);

}  // namespace zelk
