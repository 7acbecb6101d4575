/*
 * Checks compareSearches, which pairs the devices of two searches by MAC and reports positions:
 * added points into the later list, gone into the earlier one, and changed holds both positions
 * with a set of flags for the fields that differ.
 */
#include "registry/search_comparison.h"

#include <gtest/gtest.h>

#include "registry_test_support.h"

namespace zelk {
namespace {

using test::testDevice;
using test::testMac;

TEST(SearchComparison, TellsNewGoneAndChangedDevicesByMac) {
    const std::vector<DeviceRecord> before = {
        testDevice(testMac(1), "127.1.0.1", "Hall"),
        testDevice(testMac(2), "127.1.0.2", "Workshop"),
        testDevice(testMac(3), "127.1.0.3", "Yard"),
        testDevice(testMac(4), "127.1.0.4", "Gate"),
    };
    // The newcomer has the address of the lost "Hall". Pairing by address would report one changed
    // device here instead of one added and one gone.
    std::vector<DeviceRecord> after = {
        testDevice(testMac(5), "127.1.0.1", "Newcomer on an old address"),
        testDevice(testMac(3), "127.1.0.3", "Yard"),
        testDevice(testMac(2), "127.1.0.22", "Workshop 2", 7),
    };
    after.push_back(testDevice(testMac(4), "127.1.0.4", "Gate"));
    after.back().gateway = 1;
    const SearchComparison comparison = compareSearches(before, after);
    EXPECT_EQ(comparison.added, std::vector<std::size_t>{0});
    EXPECT_EQ(comparison.gone, std::vector<std::size_t>{0});
    // "Yard" moved from position 2 to position 1 with its fields intact and is not listed, so a
    // new position alone is no change.
    ASSERT_EQ(comparison.changed.size(), 2u);
    EXPECT_EQ(comparison.changed[0].before, 1u);
    EXPECT_EQ(comparison.changed[0].after, 2u);
    EXPECT_EQ(comparison.changed[0].changes, ChangedAddress | ChangedName | ChangedProduct);
    EXPECT_EQ(comparison.changed[1].changes, ChangedGateway);
}

TEST(SearchComparison, TheFirstSearchAddsEveryDeviceAndAnEmptyOneLosesThem) {
    const std::vector<DeviceRecord> devices = {testDevice(testMac(1), "127.1.0.1", "a"),
                                               testDevice(testMac(2), "0.0.0.0", "b")};
    EXPECT_EQ(compareSearches({}, devices).added, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(compareSearches(devices, {}).gone, (std::vector<std::size_t>{0, 1}));
    const SearchComparison same = compareSearches(devices, devices);
    EXPECT_TRUE(same.added.empty() && same.gone.empty() && same.changed.empty());
}

}  // namespace
}  // namespace zelk
