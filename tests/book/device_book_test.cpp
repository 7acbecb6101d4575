#include "book/device_book.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>

namespace zelk {
namespace {

DeviceRecord device(std::uint8_t last, const char* ip, const char* name) {
    DeviceRecord record{};
    std::memcpy(record.magic.data(), "ZELK", 4);
    record.messageType = 2;
    record.mac = {0x02, 0x5A, 0, 0, 0, last};
    record.modelCode = 1;
    record.ip = inet_addr(ip);
    std::snprintf(record.name, sizeof record.name, "%s", name);
    record.mask = inet_addr("255.0.0.0");
    record.gateway = inet_addr("127.0.0.1");
    return record;
}

TEST(DeviceBook, KeepsFirstSeenAndTheLabelWhileTheDeviceMoves) {
    DeviceBook book;
    book.setLabel({0x02, 0x5A, 0, 0, 0, 1}, "Rack 3");
    book.recordSeen(device(1, "127.1.0.1", "Hall"), 1000, "10.200.1.1");
    book.recordSeen(device(1, "127.1.0.9", "Hall moved"), 2000, "");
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

}  // namespace
}  // namespace zelk
