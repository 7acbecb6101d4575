#include "book/device_book.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_devices.h"

namespace zelk {
namespace {

using test::testDevice;

TEST(DeviceBook, KeepsFirstSeenAndTheLabelWhileTheDeviceMoves) {
    DeviceBook book;
    book.setLabel({0x02, 0x5A, 0, 0, 0, 1}, "Rack 3");
    book.recordSeen(testDevice(1, "127.1.0.1", "Hall"), 1000, "10.200.1.1");
    book.recordSeen(testDevice(1, "127.1.0.9", "Hall moved"), 2000, "");
    const BookEntry* entry = book.find({0x02, 0x5A, 0, 0, 0, 1});
    ASSERT_NE(entry, nullptr);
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
    EXPECT_EQ(book.find({0x02, 0x5A, 0, 0, 0, 3}), nullptr);
}

}  // namespace
}  // namespace zelk
