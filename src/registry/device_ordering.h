// The orderings by which the main window and zelkctl sort devices. Always ascending; every
// chain ends in the MAC, which is unique in the device list.
//
// A sort reads keys made once per record, so that no comparison formats a MAC or looks up
// a model's name: the MAC as a 48-bit number orders exactly as its text ("%02X:..." with
// digits before letters), and the model's name by its place among the names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

enum DeviceColumn : int { ColumnAddress = 0, ColumnMac = 1, ColumnName = 2, ColumnModel = 3 };

// 16 bytes: a sort by name makes its names' prefixes only while it sorts.
struct DeviceSortKey {
    std::uint64_t mac;       // the 6 bytes, first byte highest
    std::uint32_t address;   // host order
    std::uint8_t modelRank;  // 0 for no model name, then the names' text order (ties share)
};

// The MAC's 6 bytes as one number, first byte highest: the key's mac.
std::uint64_t macNumber(const MacAddress& mac);
DeviceSortKey makeSortKey(const DeviceRecord& record);
// compareDevices' result from the keys (and the records' names).
int compareSorted(const DeviceSortKey& ka, const DeviceRecord& a, const DeviceSortKey& kb,
                  const DeviceRecord& b, int column);

// -1 when a comes first, 1 when b does, 0 when either is absent or the column is unknown.
int compareDevices(const DeviceRecord* a, const DeviceRecord* b, int column);

// The devices' keys, one per record, in the records' order.
std::vector<DeviceSortKey> makeSortKeys(std::span<const DeviceRecord> records);
// Puts order (positions into records, a permutation) in the column's order, descending when
// asked; one that already is in that order is only checked, not sorted again.
void sortDeviceOrder(std::span<const DeviceRecord> records, std::span<const DeviceSortKey> keys,
                     std::vector<std::uint32_t>& order, int column, bool descending);

// The positions into records in the column's order, for a list sorted once (zelkctl's):
// one 16-byte key per record holds the column's whole chain and the position, so the sort
// needs no other array and reads a record only where two names share their first 8 bytes.
std::vector<std::uint32_t> sortedPositions(std::span<const DeviceRecord> records, int column);

}  // namespace zelk
