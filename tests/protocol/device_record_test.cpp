#include "protocol/device_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zelk {
namespace {

struct MacCase {
    MacAddress mac;
    const char* text;
};

class FormatMac : public testing::TestWithParam<MacCase> {};

// Exactly 17 characters and a NUL: nothing is written past the 18th byte.
TEST_P(FormatMac, WritesUpperCaseHexPairsJoinedByColons) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(formatMac(GetParam().mac, buffer), buffer);
    EXPECT_STREQ(buffer, GetParam().text);
    EXPECT_EQ(std::string(buffer + kMacTextSize, sizeof buffer - kMacTextSize),
              std::string(sizeof buffer - kMacTextSize, '#'));
}

INSTANTIATE_TEST_SUITE_P(
    Macs, FormatMac,
    testing::Values(MacCase{{0x00, 0x0A, 0xFF, 0x10, 0x20, 0x3B}, "00:0A:FF:10:20:3B"},
                    MacCase{{0, 0, 0, 0, 0, 0}, "00:00:00:00:00:00"},
                    MacCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FF:FF:FF:FF:FF:FF"},
                    MacCase{{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}, "01:23:45:67:89:AB"},
                    MacCase{{0xCD, 0xEF, 0x9A, 0x0B, 0xC0, 0x0D}, "CD:EF:9A:0B:C0:0D"}));

// The first octet in memory comes first, whatever the host's byte order.
TEST(FormatIpv4, WritesTheOctetsInMemoryOrder) {
    struct Case {
        std::array<std::uint8_t, 4> octets;
        const char* text;
    };
    const Case cases[] = {{{192, 168, 1, 10}, "192.168.1.10"},
                          {{0, 0, 0, 0}, "0.0.0.0"},
                          {{255, 255, 255, 255}, "255.255.255.255"},
                          {{10, 0, 200, 7}, "10.0.200.7"}};
    for (const Case& c : cases) {
        std::uint32_t address;
        std::memcpy(&address, c.octets.data(), 4);
        char text[kIpv4TextSize + 4];
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(formatIpv4(address, text), text);
        EXPECT_STREQ(text, c.text);
    }
}

DeviceRecord recordWithMagic(const char (&magic)[5], std::uint8_t modelCode) {
    DeviceRecord record{};
    std::memcpy(record.magic.data(), magic, 4);
    record.modelCode = modelCode;
    return record;
}

TEST(ModelName, FollowsTheTableForEveryCode) {
    const char* const table[] = {
        "Unknown",          "Kestrel 8", "Kestrel 16",           "Kestrel 32",
        "Kestrel 16 Rack",  "Harrier",   "Harrier Rack",         "Zelk Solo Link",
        "Kestrel 2",        "Kestrel 4", "Zelk Solo Plant Link", "Zelk Solo Console",
        "Kestrel 2",        "Kestrel 4", "Zelk Solo Serial",     "Zelk Solo Plant",
        "Zelk Solo Module",
    };
    for (int code = 0; code <= 255; ++code) {
        const DeviceRecord record = recordWithMagic("ZELK", static_cast<std::uint8_t>(code));
        ASSERT_TRUE(isValidRecord(record));
        const char* name = modelName(record);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_STREQ(name, code < 17 ? table[code] : "Unknown") << code;
    }
}

// Only the first four bytes count, compared byte by byte: one byte off, or one letter in
// the other case, and the record is not valid and has no model name.
TEST(ModelName, IsNullForARecordThatIsNotValid) {
    for (const auto& magic : {"ZELk", "zELK", "ZEKL", "ZEL\0", "\0ELK", "XXXX"}) {
        DeviceRecord record{};
        std::memcpy(record.magic.data(), magic, 4);
        record.modelCode = 1;
        EXPECT_FALSE(isValidRecord(record)) << magic;
        EXPECT_EQ(modelName(record), nullptr) << magic;
    }
    // The bytes behind the magic play no part.
    DeviceRecord record = recordWithMagic("ZELK", 3);
    std::memset(&record.messageType, 0xEE, sizeof record - 4);
    EXPECT_TRUE(isValidRecord(record));
}

}  // namespace
}  // namespace zelk
