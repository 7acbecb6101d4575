// The device book: what this user's programs remember of each device, keyed by its MAC
// address (an address changes, the MAC does not): the user's label and note, when the
// device was first and last seen, and what it last reported. The window and zelkctl share
// one book (book_file.h).
//
// Texts are valid UTF-8. Times are seconds since the epoch (UTC), 0 for never.
//
// Held flat: the entries in MAC order in one array of 36 bytes each, their texts in one
// buffer, a product or adapter text that many entries share kept once; labels, notes and
// whatever else is rare in a side array. A book of 100,000 devices is a few allocations of
// some 5 MB, and a copy of it is a few memcpy.
//
// Threads: a DeviceBook is a plain value; the caller keeps it to one thread or locks it.
// Its const members change nothing, so one book may be read on several threads at once.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/device_record.h"

namespace zelk {

// An entry as a value of its own, for building a book.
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

// An entry as the book holds it: its texts point into the book and last until it changes.
struct BookEntryView {
    MacAddress mac{};
    std::string_view label;
    std::string_view note;
    std::int64_t firstSeen = 0;
    std::int64_t lastSeen = 0;
    std::uint32_t ip = 0, mask = 0, gateway = 0;
    std::string_view name;
    std::string_view product;
    int modelCode = 0;
    std::string_view adapter;

    BookEntry value() const;
    bool operator==(const BookEntryView&) const = default;
};

class DeviceBook {
  public:
    std::optional<BookEntryView> find(const MacAddress& mac) const;
    // A device answered a search at this time, through this adapter.
    void recordSeen(const DeviceRecord& device, std::int64_t when, std::string_view adapter);
    // The same for every device of a search at once: one pass over the book, however many
    // of them are new.
    void recordSearch(std::span<const DeviceRecord> devices, std::int64_t when,
                      std::string_view adapter);
    void recordSearch(std::span<const DeviceRecord* const> devices, std::int64_t when,
                      std::string_view adapter);
    // Text to the label or note; an empty text clears it.
    void setLabel(const MacAddress& mac, std::string_view text);
    void setNote(const MacAddress& mac, std::string_view text);
    // The label, or an empty text for a device the book does not know.
    std::string_view labelOf(const MacAddress& mac) const;
    std::string_view noteOf(const MacAddress& mac) const;

    std::size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    // Adds the entry, or replaces the one of its MAC; the texts are taken as they are.
    void put(const BookEntry& entry);
    // The same, quicker for entries met in MAC order (the reader's).
    void append(const BookEntry& entry) { put(entry); }

    // In the order of their MAC addresses.
    class Entries;
    Entries entries() const;

    bool operator==(const DeviceBook& other) const;

  private:
    struct TextRef {
        std::uint32_t at = 0, size = 0;
    };
    // Where a product or adapter text is: 0 none, 1 to kMostShared in m_shared, kOdd in the
    // entry's Odd.
    static constexpr std::uint8_t kOdd = 255;
    // Beyond a few distinct texts a text is no longer one many entries share.
    static constexpr std::size_t kMostShared = 64;
    struct SharedText {
        std::uint8_t place = 0;
        TextRef ref;
    };
    // An entry as nearly all are: no label or note, a name shorter than 255 bytes, a product
    // and an adapter that many entries share, times from 1970 to 2106 and a model code below
    // 256. Whatever else it has is in its Odd. 36 bytes, the MAC included.
    struct Slot {
        std::uint32_t macLow = 0;   // the MAC's last four bytes, first highest
        std::uint16_t macHigh = 0;  // its first two
        std::uint8_t nameSize = 0;  // kOdd: the name is in the Odd
        std::uint8_t modelCode = 0;
        std::uint32_t firstSeen = 0, lastSeen = 0;
        std::uint32_t ip = 0, mask = 0, gateway = 0;
        std::uint32_t nameAt = 0;
        std::uint8_t product = 0, adapter = 0;
        bool odd = false;
        bool oddNumbers = false;  // the times and the model code are the Odd's

        std::uint64_t key() const { return std::uint64_t{macHigh} << 32 | macLow; }
    };
    // An entry's texts, times and model code, wherever they are kept.
    struct Rest {
        TextRef label, note, name;
        SharedText product, adapter;
        std::int64_t firstSeen = 0, lastSeen = 0;
        int modelCode = 0;
    };
    struct Odd {
        std::uint64_t key = 0;
        Rest rest;
    };

    static std::uint64_t keyOf(const MacAddress& mac);
    static MacAddress macOf(std::uint64_t key);
    std::string_view text(TextRef ref) const { return {m_texts.data() + ref.at, ref.size}; }
    // Where the key is or would go.
    std::size_t placeOf(std::uint64_t key) const;
    // m_samples anew, after slots were inserted before the last.
    void resample();
    bool knows(std::uint64_t key) const;
    Slot& slotFor(std::uint64_t key);
    const Odd* oddOf(std::uint64_t key) const;
    Rest restOf(const Slot& slot) const;
    void setRest(Slot& slot, const Rest& rest);
    // The text stored (or kept where it already is), replacing what old held.
    TextRef store(TextRef old, std::string_view text);
    // A text many entries share (a product, an adapter), kept once.
    SharedText shared(SharedText old, std::string_view text);
    void recordInto(Slot& slot, const DeviceRecord& device, std::int64_t when, SharedText adapter);
    template <typename DeviceAt>
    void recordAll(std::size_t count, DeviceAt deviceAt, std::int64_t when,
                   std::string_view adapter);
    void dropGarbageIfLarge();
    BookEntryView viewAt(std::size_t index) const;

    std::vector<Slot> m_slots;  // by key, ascending
    // The key of every kSampleStride-th slot, so that a look-up takes its first steps in a
    // few kilobytes rather than across the slots.
    static constexpr std::size_t kSampleStride = 32;
    std::vector<std::uint64_t> m_samples;
    std::vector<Odd> m_odd;  // by key, ascending
    std::string m_texts;
    std::size_t m_garbage = 0;  // bytes of m_texts no entry points to any more
    std::vector<TextRef> m_shared;
};

class DeviceBook::Entries {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = BookEntryView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = BookEntryView;
        iterator() = default;
        iterator(const DeviceBook* book, std::size_t at) : m_book(book), m_at(at) {}
        BookEntryView operator*() const { return m_book->viewAt(m_at); }
        iterator& operator++() {
            ++m_at;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

      private:
        const DeviceBook* m_book = nullptr;
        std::size_t m_at = 0;
    };
    explicit Entries(const DeviceBook* book) : m_book(book) {}
    iterator begin() const { return {m_book, 0}; }
    iterator end() const { return {m_book, m_book->size()}; }
    std::size_t size() const { return m_book->size(); }
    BookEntryView back() const { return m_book->viewAt(m_book->size() - 1); }

  private:
    const DeviceBook* m_book;
};

inline DeviceBook::Entries DeviceBook::entries() const {
    return Entries(this);
}

// A label or note as the book keeps it: valid UTF-8, with what a user cannot have meant
// (a NUL) taken out.
std::string bookText(std::string_view text);

}  // namespace zelk
