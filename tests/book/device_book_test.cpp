#include "book/device_book.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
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

// Most entries keep their texts in a compact form and the rest beside it: every entry must
// come back exactly as it was put, whichever form it is in, as it changes between them and
// after the texts' buffer is compacted.
TEST(DeviceBook, GivesBackEveryEntryExactlyHoweverOddItsTexts) {
    std::vector<BookEntry> entries;
    const auto entry = [&](std::string name, std::string product, std::string adapter) {
        BookEntry e;
        e.mac = {0x02,
                 0x5A,
                 0,
                 0,
                 static_cast<std::uint8_t>(entries.size() >> 8),
                 static_cast<std::uint8_t>(entries.size())};
        e.name = std::move(name);
        e.product = std::move(product);
        e.adapter = std::move(adapter);
        e.firstSeen = 1000;
        e.lastSeen = 2000;
        e.ip = 0x0100007F;
        e.modelCode = 3;
        return &entries.emplace_back(e);
    };
    entry("", "", "");
    entry("plain", "Kestrel 8", "10.200.1.1");
    entry(std::string(254, 'n'), "Kestrel 8", "");
    entry(std::string(255, 'n'), "", "10.200.1.1");
    entry(std::string(5000, 'x'), "Kestrel 8", "10.200.1.1");
    entry("labelled", "", "")->label = "Rack 3";
    entry("noted", "Kestrel 8", "")->note = "Note\nwith lines";
    BookEntry* odd = entry("", "", "");
    odd->label = "both";
    odd->note = std::string(300, 'o');
    odd->firstSeen = std::numeric_limits<std::int64_t>::min();
    odd->lastSeen = std::numeric_limits<std::int64_t>::max();
    odd->modelCode = 255;
    // Times past 2106 and model codes no reply gives are kept as exactly.
    BookEntry* late = entry("late", "Kestrel 8", "");
    late->firstSeen = 4294967295;
    late->lastSeen = 4294967296;
    entry("code", "", "")->modelCode = 300;
    // More distinct products and adapters than are kept as shared texts.
    for (int i = 0; i < 150; ++i)
        entry("many " + std::to_string(i), "Product " + std::to_string(i),
              "10.200." + std::to_string(i) + ".1");
    const auto expectAll = [&](const DeviceBook& book, const char* when) {
        ASSERT_EQ(book.size(), entries.size()) << when;
        for (const BookEntry& e : entries) {
            const std::optional<BookEntryView> found = book.find(e.mac);
            ASSERT_TRUE(found) << when;
            EXPECT_EQ(found->value(), e) << when << ": " << e.name.substr(0, 20);
            EXPECT_EQ(book.labelOf(e.mac), e.label) << when;
            EXPECT_EQ(book.noteOf(e.mac), e.note) << when;
        }
    };
    DeviceBook book;
    for (std::size_t i = entries.size(); i-- > 0;) book.put(entries[i]);  // out of MAC order
    expectAll(book, "put");
    expectAll(DeviceBook(book), "copied");

    // Each entry into the other form: odd ones plain, plain ones odd.
    for (BookEntry& e : entries) {
        const bool wasOdd = !e.label.empty() || !e.note.empty() || e.name.size() >= 255;
        e.label = wasOdd ? "" : "now labelled";
        e.note.clear();
        e.name = wasOdd ? "short" : std::string(400, 'l');
        e.lastSeen = wasOdd ? 3000 : -1;
        e.modelCode = wasOdd ? 4 : 256;
        book.put(e);
    }
    expectAll(book, "changed over");
    book.setLabel(entries[1].mac, "");
    entries[1].label.clear();
    book.setNote(entries[0].mac, "set");
    entries[0].note = "set";
    expectAll(book, "label and note set");

    // Renamings until most of the texts' buffer is dead and it is compacted.
    for (int round = 0; round < 40; ++round)
        for (BookEntry& e : entries) {
            e.name = std::string(300 + round % 2, static_cast<char>('a' + round % 26));
            book.put(e);
        }
    expectAll(book, "compacted");
}

}  // namespace
}  // namespace zelk
