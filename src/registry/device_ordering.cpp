#include "registry/device_ordering.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace zelk {
namespace {

// Byte by byte, each byte unsigned; no case folding, no locale.
int compareTexts(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) ++x, ++y;
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

int compareNumbers(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The place of each code's model name among all the names in text order; codes that share
// a name share a place. 0 is kept for a record with no model name.
std::array<std::uint8_t, 256> makeModelRanks() {
    DeviceRecord probe{};
    probe.magic = kMagic;
    std::array<const char*, 256> names{};
    for (int code = 0; code < 256; ++code) {
        probe.modelCode = static_cast<std::uint8_t>(code);
        names[static_cast<std::size_t>(code)] = modelName(probe);
    }
    std::array<std::uint8_t, 256> ranks{};
    for (std::size_t code = 0; code < names.size(); ++code) {
        std::array<const char*, kModelCount> lower{};  // distinct names before this one
        std::size_t count = 0;
        for (const char* other : names)
            if (compareTexts(other, names[code]) < 0 &&
                std::none_of(lower.begin(), lower.begin() + static_cast<std::ptrdiff_t>(count),
                             [other](const char* seen) { return std::strcmp(seen, other) == 0; }))
                lower[count++] = other;
        ranks[code] = static_cast<std::uint8_t>(count + 1);
    }
    return ranks;
}

const std::array<std::uint8_t, 256>& modelRanks() {
    static const std::array<std::uint8_t, 256> ranks = makeModelRanks();
    return ranks;
}

int compareByMac(const DeviceSortKey& a, const DeviceSortKey& b) {
    return compareNumbers(a.mac, b.mac);
}

int compareByAddress(const DeviceSortKey& a, const DeviceSortKey& b) {
    const int byAddress = compareNumbers(a.address, b.address);
    return byAddress != 0 ? byAddress : compareByMac(a, b);
}

// The name's first 8 bytes as one number, first highest, zero after its end: its lowest
// byte is zero exactly when the name is shorter, and the prefix then all of it.
std::uint64_t namePrefix(const DeviceRecord& record) {
    std::uint64_t prefix = 0;
    bool ended = false;
    for (std::size_t i = 0; i < 8; ++i) {
        ended = ended || record.name[i] == '\0';
        prefix = prefix << 8 | (ended ? 0u : static_cast<unsigned char>(record.name[i]));
    }
    return prefix;
}

int compareNames(std::uint64_t prefixA, const DeviceRecord& a, std::uint64_t prefixB,
                 const DeviceRecord& b) {
    const int byPrefix = compareNumbers(prefixA, prefixB);
    if (byPrefix != 0 || (prefixA & 0xFF) == 0) return byPrefix;
    return compareTexts(a.name + 8, b.name + 8);
}

}  // namespace

std::uint64_t macNumber(const MacAddress& mac) {
    std::uint64_t number = 0;
    for (std::uint8_t byte : mac) number = number << 8 | byte;
    return number;
}

DeviceSortKey makeSortKey(const DeviceRecord& record) {
    DeviceSortKey key{};
    key.mac = macNumber(record.mac);
    key.address = ntohl(record.ip);
    key.modelRank = isValidRecord(record) ? modelRanks()[record.modelCode] : 0;
    return key;
}

int compareSorted(const DeviceSortKey& ka, const DeviceRecord& a, const DeviceSortKey& kb,
                  const DeviceRecord& b, int column) {
    switch (column) {
        case ColumnAddress:
            return compareByAddress(ka, kb);
        case ColumnMac:
            return compareByMac(ka, kb);
        case ColumnName: {
            const int byName = compareNames(namePrefix(a), a, namePrefix(b), b);
            return byName != 0 ? byName : compareByAddress(ka, kb);
        }
        case ColumnModel: {
            const int byModel = compareNumbers(ka.modelRank, kb.modelRank);
            return byModel != 0 ? byModel : compareByAddress(ka, kb);
        }
        default:
            return 0;
    }
}

int compareDevices(const DeviceRecord* a, const DeviceRecord* b, int column) {
    if (!a || !b) return 0;
    return compareSorted(makeSortKey(*a), *a, makeSortKey(*b), *b, column);
}

std::vector<DeviceSortKey> makeSortKeys(std::span<const DeviceRecord> records) {
    std::vector<DeviceSortKey> keys;
    keys.reserve(records.size());
    // A pass's records are mostly out of the cache: the lines a key reads are asked for
    // ahead, so that the misses overlap instead of coming one after the other.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + kAhead < records.size()) {
            const DeviceRecord& ahead = records[i + kAhead];
            __builtin_prefetch(&ahead.magic);
            __builtin_prefetch(&ahead.name[7]);
        }
        keys.push_back(makeSortKey(records[i]));
    }
    return keys;
}

void sortDeviceOrder(std::span<const DeviceRecord> records, std::span<const DeviceSortKey> keys,
                     std::vector<std::uint32_t>& order, int column, bool descending) {
    const int wanted = descending ? 1 : -1;
    // Every chain ends in the unique MAC, so the order is total: the reversed comparison
    // gives exactly the reversed rows, and rows already in order need no sort.
    const auto sortBy = [&](const auto& compare) {
        const auto before = [&](std::uint32_t x, std::uint32_t y) {
            return compare(x, y) == wanted;
        };
        if (std::is_sorted(order.begin(), order.end(), before)) return;
        std::sort(order.begin(), order.end(), before);
    };
    if (column != ColumnName) {
        sortBy([&](std::uint32_t x, std::uint32_t y) {
            return compareSorted(keys[x], records[x], keys[y], records[y], column);
        });
        return;
    }
    // The names' prefixes, made once for this sort: a comparison reads a record's name only
    // where 8 bytes tie.
    std::vector<std::uint64_t> prefixes;
    prefixes.reserve(records.size());
    for (const DeviceRecord& record : records) prefixes.push_back(namePrefix(record));
    sortBy([&](std::uint32_t x, std::uint32_t y) {
        const int byName = compareNames(prefixes[x], records[x], prefixes[y], records[y]);
        return byName != 0 ? byName : compareByAddress(keys[x], keys[y]);
    });
}

namespace {

// Compared as one 128-bit number; the low 32 bits are the record's position.
struct ChainKey {
    std::uint64_t high, low;
};

ChainKey chainKey(const DeviceRecord& record, std::uint32_t position, int column) {
    const DeviceSortKey key = makeSortKey(record);
    const std::uint64_t mac = key.mac, address = key.address;
    switch (column) {
        case ColumnAddress:
            return {address << 32 | mac >> 16, (mac & 0xFFFF) << 48 | position};
        case ColumnMac:
            return {mac, position};
        case ColumnModel:
            return {std::uint64_t{key.modelRank} << 56 | address << 24 | mac >> 24,
                    (mac & 0xFFFFFF) << 32 | position};
        case ColumnName:  // the rest of the chain from the records where the prefixes tie
            return {namePrefix(record), position};
        default:
            return {0, position};
    }
}

}  // namespace

std::vector<std::uint32_t> sortedPositions(std::span<const DeviceRecord> records, int column) {
    std::vector<ChainKey> keys;
    keys.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys.push_back(chainKey(records[i], static_cast<std::uint32_t>(i), column));
    const auto position = [](const ChainKey& key) { return static_cast<std::uint32_t>(key.low); };
    std::sort(keys.begin(), keys.end(), [&](const ChainKey& a, const ChainKey& b) {
        if (a.high != b.high) return a.high < b.high;
        if (column != ColumnName) return a.low < b.low;
        return compareDevices(&records[position(a)], &records[position(b)], ColumnName) < 0;
    });
    std::vector<std::uint32_t> positions;
    positions.reserve(keys.size());
    for (const ChainKey& key : keys) positions.push_back(position(key));
    return positions;
}

}  // namespace zelk
