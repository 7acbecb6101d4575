/*
 * Pins down the order of the device columns at three levels: hand-written pairs for
 * compareDevices, a pairwise check that each column is a strict total order, and random crowds on
 * which compareDevices, sortDeviceOrder and sortedPositions must agree with textOrder. textOrder
 * states the rules a second time with plain strcmp and host-order addresses, so the sorts that
 * work on keys are checked against something that uses none. Every record of a crowd has its own
 * MAC, the last tie-break of each column, so exactly one order is right and the sorts need not be
 * stable.
 */
#include "registry/device_ordering.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "registry_test_support.h"

namespace zelk {
namespace {

using namespace zelk::test;

DeviceRecord dev(const char* ip, std::uint8_t macLast, const char* name = "n",
                 std::uint8_t model = 1) {
    return testDevice(testMac(macLast), ip, name, model);
}

// For the cases where more than the last MAC byte matters. MacByText sets AA followed by zeros
// against 0F followed by FF bytes and expects 1: the first byte weighs most, while a comparison
// starting from the last byte would give -1.
DeviceRecord devWithMac(const char* ip, const MacAddress& mac) {
    return testDevice(mac, ip, "n", 1);
}

// One pair of records and the column to compare them by. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct OrderCase {
    const char* name;
    DeviceRecord a, b;
    int column;
    int expected;  // compareDevices(a, b); the reverse must give its negation
};

// Many cases set a later link of the chain against the expected answer. In AddressHostOrder the
// MACs 9 and 1 would give 1, and so would the raw addresses on a little-endian machine (0x0200000A
// against 0x0100A8C0); only the host-order address gives -1.
std::vector<OrderCase> orderCases() {
    // In the column 3 cases, codes 8 and 12 share one model text, as do 9 and 13, and the unknown
    // codes 0 and 200. Such pairs tie on the model and fall through to the address and then the
    // MAC, whatever their codes are.
    return {
        // Column 0: the address in host order, unsigned, then the MAC text.
        {"AddressHostOrder", dev("10.0.0.2", 9), dev("192.168.0.1", 1), 0, -1},
        {"AddressFirstOctetWeighsMost", dev("0.255.255.255", 1), dev("1.0.0.0", 2), 0, -1},
        {"AddressUnsigned", dev("127.255.255.255", 1), dev("128.0.0.0", 2), 0, -1},
        {"AddressNoneFirst", dev("0.0.0.0", 9), dev("0.0.0.1", 1), 0, -1},
        {"AddressTieByMac", dev("10.0.0.1", 2), dev("10.0.0.1", 1), 0, 1},
        {"AddressSameDevice", dev("10.0.0.1", 1), dev("10.0.0.1", 1), 0, 0},
        // Column 1: the MAC text alone.
        {"MacByText", devWithMac("10.0.0.1", {0xAA, 0, 0, 0, 0, 0}),
         devWithMac("10.0.0.1", {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 1, 1},
        {"MacLastByte", dev("10.0.0.1", 0x0A), dev("10.0.0.1", 0x09), 1, 1},
        {"MacHexLetters", dev("10.0.0.1", 0x9F), dev("10.0.0.1", 0xA0), 1, -1},
        {"MacIgnoresAddress", dev("10.0.0.9", 1), dev("10.0.0.1", 2), 1, -1},
        {"MacSameGivesZeroWhateverTheAddress", dev("10.0.0.9", 1), dev("10.0.0.1", 1), 1, 0},
        // Column 2: the name by unsigned bytes, then the address, then the MAC text.
        {"NameCaseSensitive", dev("10.0.0.9", 9, "Zeta"), dev("10.0.0.1", 1, "alpha"), 2, -1},
        {"NamePrefixFirst", dev("10.0.0.9", 9, "abc"), dev("10.0.0.1", 1, "abcd"), 2, -1},
        {"NameE9AfterAscii", dev("10.0.0.1", 1, "\xE9t\xE9"), dev("10.0.0.9", 9, "~~~"), 2, 1},
        {"NameE9AfterLowerCase", dev("10.0.0.1", 1, "a\xE9"), dev("10.0.0.9", 9, "az"), 2, 1},
        {"NameNoneByItsText", dev("10.0.0.9", 9, "(none)"), dev("10.0.0.1", 1, "Alpha"), 2, -1},
        {"NameNoneAfterBang", dev("10.0.0.1", 1, "(none)"), dev("10.0.0.9", 9, "!x"), 2, 1},
        {"NameEmptyFirst", dev("10.0.0.9", 9, ""), dev("10.0.0.1", 1, " "), 2, -1},
        {"NameTieByAddress", dev("10.0.0.2", 1, "x"), dev("192.168.0.1", 0, "x"), 2, -1},
        {"NameTieByAddressThenMac", dev("10.0.0.1", 2, "x"), dev("10.0.0.1", 1, "x"), 2, 1},
        // Names that tie in their first 8 bytes (the sort key's part) go on byte by byte.
        {"NameRestAfterEightBytes", dev("10.0.0.1", 1, "abcdefgh2"),
         dev("10.0.0.9", 9, "abcdefgh10"), 2, 1},
        {"NameEightBytesBeforeLonger", dev("10.0.0.9", 9, "abcdefgh"),
         dev("10.0.0.1", 1, "abcdefgha"), 2, -1},
        {"NameSevenBytesBeforeEight", dev("10.0.0.9", 9, "abcdefg"), dev("10.0.0.1", 1, "abcdefgh"),
         2, -1},
        {"NameLongTieByAddress", dev("10.0.0.1", 9, "abcdefghijk"),
         dev("10.0.0.2", 1, "abcdefghijk"), 2, -1},
        {"NameE9InPrefixUnsigned",
         dev("10.0.0.1", 1,
             "\xE9"
             "bcdefgh"),
         dev("10.0.0.9", 9, "zbcdefgh"), 2, 1},
        // Column 3: the model name, then the address, then the MAC text.
        {"ModelByNameNotCode", dev("10.0.0.9", 9, "n", 5), dev("10.0.0.1", 1, "n", 1), 3, -1},
        {"ModelPrefixFirst", dev("10.0.0.9", 9, "n", 2), dev("10.0.0.1", 1, "n", 4), 3, -1},
        {"ModelText16Before2", dev("10.0.0.9", 9, "n", 2), dev("10.0.0.1", 1, "n", 8), 3, -1},
        {"ModelShared8And12ByAddress", dev("10.0.0.2", 1, "n", 12), dev("192.168.0.1", 0, "n", 8),
         3, -1},
        {"ModelShared9And13ByAddress", dev("10.0.0.3", 0, "n", 9), dev("10.0.0.2", 1, "n", 13), 3,
         1},
        {"ModelShared8And12ThenMac", dev("10.0.0.1", 2, "n", 8), dev("10.0.0.1", 1, "n", 12), 3, 1},
        {"ModelUnknownCodesShareText", dev("10.0.0.2", 1, "n", 0), dev("10.0.0.1", 2, "n", 200), 3,
         1},
        {"ModelIgnoresName", dev("10.0.0.1", 1, "b", 3), dev("10.0.0.2", 2, "a", 3), 3, -1},
        // Unknown columns.
        {"Column4", dev("10.0.0.1", 1), dev("10.0.0.2", 2), 4, 0},
        {"ColumnMinus1", dev("10.0.0.1", 1), dev("10.0.0.2", 2), -1, 0},
        {"ColumnIntMin", dev("10.0.0.1", 1), dev("10.0.0.2", 2), INT_MIN, 0},
        {"ColumnIntMax", dev("10.0.0.1", 1), dev("10.0.0.2", 2), INT_MAX, 0},
    };
}

class DeviceOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(DeviceOrder, ComparesByTheColumnsChain) {
    const OrderCase& c = GetParam();
    // The result must be exactly -1, 0 or 1; the right sign alone is not enough. The reverse call
    // below guards the antisymmetry that std::sort relies on.
    EXPECT_EQ(compareDevices(&c.a, &c.b, c.column), c.expected);
    EXPECT_EQ(compareDevices(&c.b, &c.a, c.column), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceOrder, testing::ValuesIn(orderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceOrderAbsent, AnAbsentRecordComparesEqualInEveryColumn) {
    const DeviceRecord r = dev("10.0.0.1", 1);
    // The loop runs one step past the known columns 0 to 3 on both sides, so a null record is also
    // tried together with an unknown column.
    for (int column = -1; column <= 4; ++column) {
        EXPECT_EQ(compareDevices(&r, nullptr, column), 0) << column;
        EXPECT_EQ(compareDevices(nullptr, &r, column), 0) << column;
        EXPECT_EQ(compareDevices(nullptr, nullptr, column), 0) << column;
    }
}

// Over a crowd with many shared addresses, names and models, every column is a strict
// total order: only a device compares equal to itself, and sorting agrees pairwise.
TEST(DeviceOrderTotal, EveryColumnOrdersDistinctDevicesStrictly) {
    std::mt19937 random(7);
    const char* ips[] = {"0.0.0.0", "10.0.0.1", "10.0.0.2", "192.168.0.1"};
    const char* names[] = {"(none)", "a", "A", "ab", "\xE9"};
    std::vector<DeviceRecord> devices;
    for (int i = 0; i < 120; ++i) {
        MacAddress mac;
        // Each byte is 0x00, 0x7F or 0xFE, so leading bytes often tie and values on both sides of
        // 0x80 occur. The index in the last byte then keeps all 120 MACs distinct.
        for (auto& b : mac) b = static_cast<std::uint8_t>(random() % 3 * 0x7F);
        mac[5] = static_cast<std::uint8_t>(i);
        devices.push_back(testDevice(mac, ips[random() % 4], names[random() % 5],
                                     static_cast<std::uint8_t>(random() % 20)));
    }
    for (int column = 0; column <= 3; ++column) {
        std::vector<const DeviceRecord*> rows;
        for (const auto& d : devices) rows.push_back(&d);
        std::sort(rows.begin(), rows.end(),
                  [column](auto* x, auto* y) { return compareDevices(x, y, column) < 0; });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = 0; j < rows.size(); ++j) {
                // After the sort, position alone must decide every pair: -1 for an earlier row, 1
                // for a later one, 0 for the row itself. Checking all 14,400 pairs rather than
                // just neighbours also catches an order that is not transitive.
                const int expected = i < j ? -1 : (i > j ? 1 : 0);
                // Column 1 alone may tie only on a shared MAC, which this crowd lacks.
                ASSERT_EQ(compareDevices(rows[i], rows[j], column), expected)
                    << "column " << column << " rows " << i << ", " << j;
            }
        }
    }
}

// The orders as the texts the window shows them give them, compared byte by byte: what the
// sort keys must reproduce exactly.
int textOrder(const DeviceRecord& a, const DeviceRecord& b, int column) {
    const auto text = [](const char* x, const char* y) {
        const int c = std::strcmp(x, y);  // unsigned bytes, as the window compares
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    // Each MAC text needs its own buffer, because both are read in the same comparison.
    char ma[kMacTextSize], mb[kMacTextSize];
    const int byMac = text(formatMac(a.mac, ma), formatMac(b.mac, mb));
    const std::uint32_t ia = ntohl(a.ip), ib = ntohl(b.ip);
    const int byAddress = ia != ib ? (ia < ib ? -1 : 1) : byMac;
    switch (column) {
        case 0:
            return byAddress;
        case 1:
            return byMac;
        case 2: {
            const int byName = text(a.name, b.name);
            return byName != 0 ? byName : byAddress;
        }
        // Any other column is treated as the model column. The tests here pass only 0 to 3, so
        // this helper does not reproduce the 0 that compareDevices gives for an unknown column.
        default: {
            const int byModel = text(modelName(a), modelName(b));
            return byModel != 0 ? byModel : byAddress;
        }
    }
}

// Builds records whose addresses, names and models repeat often, so that the later tie-breaks are
// reached. The index split over the last two MAC bytes keeps the MACs distinct for up to 65536
// records; a larger count would allow true ties and break the tests that expect a single order.
std::vector<DeviceRecord> crowd(unsigned seed, int count) {
    std::mt19937 random(seed);
    const char* ips[] = {"0.0.0.0", "10.0.0.1", "10.0.0.2", "192.168.0.1", "255.0.0.1"};
    // The names gather around the 8-byte mark: "abcdefg" falls short of it, "abcdefgh" fills it,
    // and three longer ones differ only from the ninth byte on, where "abcdefgh10" belongs between
    // "abcdefgh1" and "abcdefgh2".
    const char* names[] = {"",          "a",       "abcdefgh", "abcdefgh1", "abcdefgh10",
                           "abcdefgh2", "abcdefg", "ABCDEFGH", "\xE9t\xE9", "kestrel node 17"};
    std::vector<DeviceRecord> devices;
    for (int i = 0; i < count; ++i) {
        MacAddress mac;
        // Gives 0x00, 0x55, 0xAA or 0xFF, with 0x0A added half of the time; 0xFF + 0x0A wraps to
        // 0x09 in the cast. The bytes thus mix decimal digits with hex letters and include the
        // highest bit.
        for (auto& b : mac)
            b = static_cast<std::uint8_t>(random() % 4 * 0x55 + random() % 2 * 0x0A);
        mac[4] = static_cast<std::uint8_t>(i >> 8);
        mac[5] = static_cast<std::uint8_t>(i);
        // C++ leaves the order open in which these arguments call random(), so another compiler
        // may build a different crowd from the same seed. The tests must therefore hold for any
        // crowd and not rely on particular records.
        devices.push_back(testDevice(mac, ips[random() % 5], names[random() % 10],
                                     static_cast<std::uint8_t>(random() % 256)));
    }
    return devices;
}

TEST(DeviceOrderKeys, EveryComparisonAgreesWithTheShownTexts) {
    // 150 records give 22,500 ordered pairs per column, which include both directions of each pair
    // and each record against itself.
    const std::vector<DeviceRecord> devices = crowd(11, 150);
    for (int column = 0; column <= 3; ++column)
        for (const DeviceRecord& a : devices)
            for (const DeviceRecord& b : devices)
                ASSERT_EQ(compareDevices(&a, &b, column), textOrder(a, b, column))
                    << "column " << column << ": " << a.name << " / " << b.name;
}

TEST(DeviceOrderKeys, SortsPositionsAsTheTextsOrderAndReversedWhenDescending) {
    const std::vector<DeviceRecord> devices = crowd(5, 2000);
    // One set of keys, made once, serves all four columns and both directions.
    const std::vector<DeviceSortKey> keys = makeSortKeys(devices);
    for (int column = 0; column <= 3; ++column) {
        // Holds positions in devices, not records: expected[0] is the index of the device that
        // belongs in the first row.
        std::vector<std::uint32_t> expected(devices.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::sort(expected.begin(), expected.end(), [&](std::uint32_t x, std::uint32_t y) {
            return textOrder(devices[x], devices[y], column) < 0;
        });
        std::vector<std::uint32_t> order(devices.size());
        std::iota(order.begin(), order.end(), 0u);
        sortDeviceOrder(devices, keys, order, column, false);
        EXPECT_EQ(order, expected) << column;
        // Sorted rows are only checked and come back as they were.
        sortDeviceOrder(devices, keys, order, column, false);
        EXPECT_EQ(order, expected) << column;
        // The rows go in sorted in ascending order, so this call has to turn round an order that
        // is already complete.
        sortDeviceOrder(devices, keys, order, column, true);
        // Descending is exactly the ascending order read backwards, tie-breaks included. This is
        // well defined only because no two devices compare equal.
        EXPECT_EQ(order, std::vector<std::uint32_t>(expected.rbegin(), expected.rend())) << column;
    }
}

// The keys that pack a column's whole chain into 128 bits: MACs and addresses with their
// highest bits set, model codes of every rank and names that tie in their first 8 bytes.
TEST(DeviceOrderKeys, SortedPositionsFollowTheTextsOrder) {
    const std::vector<DeviceRecord> devices = crowd(9, 2000);
    for (int column = 0; column <= 3; ++column) {
        std::vector<std::uint32_t> expected(devices.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::sort(expected.begin(), expected.end(), [&](std::uint32_t x, std::uint32_t y) {
            return textOrder(devices[x], devices[y], column) < 0;
        });
        // Here no keys and no starting order are passed in; the function returns the positions
        // itself, and they must match the same reference order.
        EXPECT_EQ(sortedPositions(devices, column), expected) << column;
    }
    EXPECT_TRUE(sortedPositions({}, ColumnName).empty());
}

}  // namespace
}  // namespace zelk
