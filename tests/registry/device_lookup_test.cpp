/*
 * Checks that findDeviceByMac returns a pointer into the list it was given, picks the first of two
 * records that share a MAC, and gives null for an unknown MAC or an empty list.
 */
#include "registry/device_lookup.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelk::test {
namespace {

DeviceRecord deviceWith(std::uint8_t lastMacByte, std::uint32_t ip) {
    DeviceRecord device{};
    device.mac = {0x02, 0x5A, 0, 0, 0, lastMacByte};
    device.ip = ip;
    return device;
}

TEST(DeviceLookup, FindsTheFirstRecordOfTheMacOrNone) {
    const std::vector<DeviceRecord> devices = {deviceWith(1, 10), deviceWith(2, 20),
                                               deviceWith(2, 30)};
    const DeviceRecord* second = findDeviceByMac(devices, deviceWith(2, 0).mac);
    ASSERT_NE(second, nullptr);
    // Pointers are compared, not fields: the record with ip 30 has the same MAC, and returning it
    // would fail here.
    EXPECT_EQ(second, &devices[1]);
    EXPECT_EQ(findDeviceByMac(devices, deviceWith(3, 0).mac), nullptr);
    EXPECT_EQ(findDeviceByMac({}, deviceWith(1, 0).mac), nullptr);
}

}  // namespace
}  // namespace zelk::test
