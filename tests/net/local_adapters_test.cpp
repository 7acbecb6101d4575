/*
 * Checks the chosen adapter as it is set, read and cleared through free functions, and the bounds
 * of the local address list.
 */
#include "net/local_adapters.h"

#include <gtest/gtest.h>

namespace zelk::test {
namespace {

TEST(ChosenAdapter, IsGivenBackInHostOrderAndZeroMeansNone) {
    EXPECT_FALSE(getChosenAdapter());
    setChosenAdapter(0xC0A8010A);  // 192.168.1.10
    EXPECT_EQ(getChosenAdapter().value_or(0), 0xC0A8010Au);
    setChosenAdapter(0);
    EXPECT_FALSE(getChosenAdapter());
}

TEST(LocalAddresses, IndexesOutsideTheListGiveZero) {
    const int count = getLocalAddressCount();
    EXPECT_GE(count, 0);
    // Valid indexes run from 0 to count - 1, so these two miss by one.
    EXPECT_EQ(getLocalAddress(-1), 0u);
    EXPECT_EQ(getLocalAddress(count), 0u);
    for (int i = 0; i < count; ++i) EXPECT_NE(getLocalAddress(i) >> 24, 127u) << "loopback listed";
}

}  // namespace
}  // namespace zelk::test
