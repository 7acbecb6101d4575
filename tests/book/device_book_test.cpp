#include "book/device_book.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/test_devices.h"

namespace zelk {
namespace {

using test::testDevice;

TEST(DeviceBook, KeepsFirstSeenAndTheLabelWhileTheDeviceMoves) {
    DeviceBook book;
    book.setLabel({0x02, 0x5A, 0, 0, 0, 1}, "Rack 3");
    book.recordSeen(testDevice(1, "127.1.0.1", "Hall"), 1000, "10.200.1.1");
    book.recordSeen(testDevice(1, "127.1.0.9", "Hall moved"), 2000, "");
    const std::optional<BookEntryView> entry = book.find({0x02, 0x5A, 0, 0, 0, 1});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, "Rack 3");
    EXPECT_EQ(entry->firstSeen, 1000);
    EXPECT_EQ(entry->lastSeen, 2000);
    EXPECT_EQ(entry->ip, inet_addr("127.1.0.9"));
    EXPECT_EQ(entry->name, "Hall moved");
    EXPECT_EQ(entry->product, "Kestrel 8");
    EXPECT_EQ(entry->adapter, "");
    EXPECT_EQ(book.size(), 1u);
}

TEST(DeviceBook, TextsAreValidUtf8WithoutNul) {
    DeviceBook book;
    const MacAddress mac = {0x02, 0x5A, 0, 0, 0, 2};
    book.setNote(mac, std::string("a\0b\xff", 4));
    EXPECT_EQ(book.noteOf(mac), "ab\xEF\xBF\xBD");
    EXPECT_EQ(book.labelOf({0x02, 0x5A, 0, 0, 0, 3}), "");
    EXPECT_FALSE(book.find({0x02, 0x5A, 0, 0, 0, 3}));
}

// A search of many devices goes into the book in one merge: it must come out as each
// device recorded in turn would, over rounds whose renamings leave the texts' buffer
// mostly dead (it is then compacted).
TEST(DeviceBook, ASearchRecordedAtOnceEndsAsEachDeviceInTurn) {
    DeviceBook atOnce, inTurn;
    for (DeviceBook* book : {&atOnce, &inTurn}) {
        book->setLabel({0x02, 0x5A, 0, 0, 0x10, 7}, "Rack 7");
        book->recordSeen(testDevice(9, "127.1.0.9", "Known before"), 500, "10.200.1.1");
    }
    const std::string longName(200, 'n');
    MacAddress twice{};
    for (int round = 1; round <= 6; ++round) {
        std::vector<DeviceRecord> search;
        // Out of MAC order, new and known devices mixed, one MAC twice.
        for (int i = 3000; i-- > 0;) {
            DeviceRecord record = testDevice(static_cast<std::uint8_t>(i), "127.2.0.1", "");
            record.mac[4] = static_cast<std::uint8_t>(i >> 8);
            std::snprintf(record.name, sizeof record.name, "%s %d.%d", longName.c_str(), round, i);
            search.push_back(record);
        }
        search.push_back(search[5]);
        twice = search[5].mac;
        std::snprintf(search.back().name, sizeof search.back().name, "twice %d", round);
        atOnce.recordSearch(search, 1000 + round, "10.200.2.1");
        for (const DeviceRecord& record : search)
            inTurn.recordSeen(record, 1000 + round, "10.200.2.1");
        ASSERT_EQ(atOnce, inTurn) << "round " << round;
    }
    EXPECT_EQ(atOnce.size(), 3001u);
    EXPECT_EQ(atOnce.labelOf({0x02, 0x5A, 0, 0, 0x10, 7}), "Rack 7");
    const std::optional<BookEntryView> known = atOnce.find({0x02, 0x5A, 0, 0, 0, 9});
    ASSERT_TRUE(known);
    EXPECT_EQ(known->firstSeen, 500);
    EXPECT_EQ(known->lastSeen, 1006);
    EXPECT_EQ(known->name, longName + " 6.9");
    EXPECT_EQ(known->adapter, "10.200.2.1");
    EXPECT_EQ(atOnce.find(twice)->name, "twice 6");
}

}  // namespace
}  // namespace zelk
