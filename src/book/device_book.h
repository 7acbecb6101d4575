// The device book: what this user's programs remember of each device, keyed by its MAC
// address (an address changes, the MAC does not): the user's label and note, when the
// device was first and last seen, and what it last reported. The window and zelkctl share
// one book (book_file.h).
//
// Texts are valid UTF-8. Times are seconds since the epoch (UTC), 0 for never.
//
// Threads: a DeviceBook is a plain value; the caller keeps it to one thread or locks it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

struct BookEntry {
    MacAddress mac{};
    std::string label;
    std::string note;
    std::int64_t firstSeen = 0;
    std::int64_t lastSeen = 0;
    // What the device reported when it was last seen; addresses in network order.
    std::uint32_t ip = 0, mask = 0, gateway = 0;
    std::string name;
    std::string product;
    int modelCode = 0;    // the number behind product, as the reply gave it
    std::string adapter;  // the local adapter's address it was found through; empty: routing

    bool operator==(const BookEntry&) const = default;
};

class DeviceBook {
  public:
    using Entries = std::map<MacAddress, BookEntry>;

    const BookEntry* find(const MacAddress& mac) const;
    // The entry, made empty when the book has none.
    BookEntry& entryFor(const MacAddress& mac);
    // A device answered a search at this time, through this adapter.
    void recordSeen(const DeviceRecord& device, std::int64_t when, std::string_view adapter);
    // Text to the label or note; an empty text clears it.
    void setLabel(const MacAddress& mac, std::string_view text);
    void setNote(const MacAddress& mac, std::string_view text);
    // The label, or an empty text for a device the book does not know.
    std::string_view labelOf(const MacAddress& mac) const;
    std::string_view noteOf(const MacAddress& mac) const;

    // In the order of their MAC addresses.
    const Entries& entries() const { return m_entries; }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // For the reader, which meets the entries in MAC order.
    BookEntry& append(BookEntry entry);

    bool operator==(const DeviceBook&) const = default;

  private:
    Entries m_entries;
};

// A label or note as the book keeps it: valid UTF-8, with what a user cannot have meant
// (a NUL) taken out.
std::string bookText(std::string_view text);

}  // namespace zelk
