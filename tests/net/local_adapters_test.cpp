#include "net/local_adapters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace zelk::test {
namespace {

TEST(ChosenAdapter, IsHeldInNetworkOrderAndZeroMeansNone) {
    EXPECT_FALSE(getChosenAdapter());
    setChosenAdapter(0xC0A8010A);  // 192.168.1.10
    ASSERT_TRUE(getChosenAdapter());
    std::array<std::uint8_t, 4> bytes{};
    const std::uint32_t chosen = *getChosenAdapter();
    std::memcpy(bytes.data(), &chosen, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{192, 168, 1, 10}));
    setChosenAdapter(0);
    EXPECT_FALSE(getChosenAdapter());
}

TEST(LocalAddresses, IndexesOutsideTheListGiveZero) {
    const int count = getLocalAddressCount();
    EXPECT_GE(count, 0);
    EXPECT_EQ(getLocalAddress(-1), 0u);
    EXPECT_EQ(getLocalAddress(count), 0u);
    for (int i = 0; i < count; ++i) EXPECT_NE(getLocalAddress(i) >> 24, 127u) << "loopback listed";
}

}  // namespace
}  // namespace zelk::test
