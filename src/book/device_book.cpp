/*
 * Keeps the devices in one array sorted by MAC, with every kSampleStride-th key sampled aside, so
 * that a lookup searches the samples first and then one short stretch. Slots are small: texts lie
 * in one append-only string and are named by offset and size, products and adapters mostly by a
 * number into a shared table, and what does not fit a slot goes to a second sorted array, m_odd. A
 * change finds or makes a slot, widens it with restOf, edits that copy, packs it again with
 * setRest and last of all lets dropGarbageIfLarge compact the texts, since that moves every
 * offset.
 */
#include "book/device_book.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "export/device_text.h"

namespace zelk {
namespace {

// Bytes that are plain ASCII need no check: almost every device name.
bool plainAscii(std::string_view text) {
    // Through unsigned char, since a plain char may be signed and would then never reach 0x80.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

// Copies the texts, so the entry outlives later changes to the book, which the view does not. The
// initializers go by position and must follow the order of BookEntry's members.
BookEntry BookEntryView::value() const {
    return BookEntry{mac,
                     std::string(label),
                     std::string(note),
                     firstSeen,
                     lastSeen,
                     ip,
                     mask,
                     gateway,
                     std::string(name),
                     std::string(product),
                     modelCode,
                     std::string(adapter)};
}

// The first byte becomes the highest, so comparing keys as numbers is comparing MACs byte by byte:
// 00:00:00:00:01:02 gives 1 * 256 + 2 = 258.
std::uint64_t DeviceBook::keyOf(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

// The inverse of keyOf, taking the lowest byte off first and filling from the end: 258 puts 2 in
// the last byte and 1 in the one before it.
MacAddress DeviceBook::macOf(std::uint64_t key) {
    MacAddress mac{};
    for (std::size_t i = mac.size(); i-- > 0; key >>= 8) mac[i] = static_cast<std::uint8_t>(key);
    return mac;
}

// The index of the key's slot, or where it would have to be inserted; callers must compare the key
// there, and the result may be m_slots.size(). Correct only while the slots are sorted and
// m_samples matches them.
std::size_t DeviceBook::placeOf(std::uint64_t key) const {
    // The slots from the last sample not above the key to the next sample hold its place.
    const auto sample = static_cast<std::size_t>(
        std::upper_bound(m_samples.begin(), m_samples.end(), key) - m_samples.begin());
    // With two samples not above the key, slots kSampleStride up to 2 * kSampleStride are
    // searched. A key below the first sample gives an empty stretch and so place 0.
    const std::size_t from = sample == 0 ? 0 : (sample - 1) * kSampleStride;
    const std::size_t to = std::min(m_slots.size(), sample * kSampleStride);
    const auto first = m_slots.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = m_slots.begin() + static_cast<std::ptrdiff_t>(to);
    return from + static_cast<std::size_t>(std::lower_bound(first, last, key,
                                                            [](const Slot& slot, std::uint64_t k) {
                                                                return slot.key() < k;
                                                            }) -
                                           first);
}

// An insertion before the end shifts the slots after it, so the samples are taken anew; sample i
// is the key of slot i * kSampleStride.
void DeviceBook::resample() {
    m_samples.clear();
    for (std::size_t at = 0; at < m_slots.size(); at += kSampleStride)
        m_samples.push_back(m_slots[at].key());
}

bool DeviceBook::knows(std::uint64_t key) const {
    const std::size_t at = placeOf(key);
    return at < m_slots.size() && m_slots[at].key() == key;
}

namespace {

// The key is split into its low 32 and next 16 bits: 0x0A0B0C0D0E0F gives macLow 0x0C0D0E0F and
// macHigh 0x0A0B.
template <typename Slot>
Slot emptySlot(std::uint64_t key) {
    Slot slot;
    slot.macLow = static_cast<std::uint32_t>(key);
    slot.macHigh = static_cast<std::uint16_t>(key >> 32);
    return slot;
}

}  // namespace

// Finds the key's slot or makes an empty one, keeping slots and samples in step. The reference
// holds only until the next slot is added, as that may move the array.
DeviceBook::Slot& DeviceBook::slotFor(std::uint64_t key) {
    // The reader's entries come in MAC order: each goes on the end.
    if (m_slots.empty() || m_slots.back().key() < key) {
        // The new slot's index is the present size, so a multiple of the stride is where a sample
        // is due; the others stay valid.
        if (m_slots.size() % kSampleStride == 0) m_samples.push_back(key);
        return m_slots.emplace_back(emptySlot<Slot>(key));
    }
    // The last key is not below this one here, so the place is a real slot and can be read
    // unchecked.
    const std::size_t at = placeOf(key);
    if (m_slots[at].key() == key) return m_slots[at];
    m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(at), emptySlot<Slot>(key));
    resample();
    return m_slots[at];
}

// Null when the key has no odd record. Callers that dereference the result unchecked rely on
// slot.odd being set exactly when there is one.
const DeviceBook::Odd* DeviceBook::oddOf(std::uint64_t key) const {
    const auto at = std::lower_bound(m_odd.begin(), m_odd.end(), key,
                                     [](const Odd& odd, std::uint64_t k) { return odd.key < k; });
    return at != m_odd.end() && at->key == key ? &*at : nullptr;
}

// The slot's fields at full width, wherever they are kept. Shared places count from 1, with 0 for
// no text, hence the subtraction before indexing m_shared.
DeviceBook::Rest DeviceBook::restOf(const Slot& slot) const {
    if (!slot.odd)
        return Rest{{},
                    {},
                    TextRef{slot.nameAt, slot.nameSize},
                    slot.product == 0 ? SharedText{}
                                      : SharedText{slot.product, m_shared[slot.product - 1u]},
                    slot.adapter == 0 ? SharedText{}
                                      : SharedText{slot.adapter, m_shared[slot.adapter - 1u]},
                    slot.firstSeen,
                    slot.lastSeen,
                    slot.modelCode};
    // Label and note live only in the odd record. For the other fields the slot holds the value
    // unless it is marked as not fitting.
    Rest rest = oddOf(slot.key())->rest;
    if (slot.nameSize != kOdd) rest.name = TextRef{slot.nameAt, slot.nameSize};
    if (slot.product != kOdd)
        rest.product = slot.product == 0 ? SharedText{}
                                         : SharedText{slot.product, m_shared[slot.product - 1u]};
    if (slot.adapter != kOdd)
        rest.adapter = slot.adapter == 0 ? SharedText{}
                                         : SharedText{slot.adapter, m_shared[slot.adapter - 1u]};
    if (!slot.oddNumbers) {
        rest.firstSeen = slot.firstSeen;
        rest.lastSeen = slot.lastSeen;
        rest.modelCode = slot.modelCode;
    }
    return rest;
}

// Packs the fields into the slot and adds, updates or removes its odd record to match. The slot's
// key must be set already, since the odd record is found by it.
void DeviceBook::setRest(Slot& slot, const Rest& rest) {
    // A name of exactly kOdd bytes does not fit either, because that size is the mark for a name
    // kept in the odd record.
    const bool nameInSlot = rest.name.size < kOdd;
    const auto time = [](std::int64_t seconds) {
        return seconds >= 0 && seconds <= std::numeric_limits<std::uint32_t>::max();
    };
    // The two times and the model code go together: if one is out of range, such as a time of -1
    // or 4294967296 or a model code of 256, all three are kept in the odd record.
    const bool numbersInSlot = time(rest.firstSeen) && time(rest.lastSeen) && rest.modelCode >= 0 &&
                               rest.modelCode <= std::numeric_limits<std::uint8_t>::max();
    slot.nameAt = nameInSlot ? rest.name.at : 0;
    slot.nameSize = nameInSlot ? static_cast<std::uint8_t>(rest.name.size) : kOdd;
    slot.product = rest.product.place;
    slot.adapter = rest.adapter.place;
    slot.oddNumbers = !numbersInSlot;
    slot.firstSeen = numbersInSlot ? static_cast<std::uint32_t>(rest.firstSeen) : 0;
    slot.lastSeen = numbersInSlot ? static_cast<std::uint32_t>(rest.lastSeen) : 0;
    slot.modelCode = numbersInSlot ? static_cast<std::uint8_t>(rest.modelCode) : 0;
    const bool odd = rest.label.size > 0 || rest.note.size > 0 || !nameInSlot ||
                     slot.product == kOdd || slot.adapter == kOdd || !numbersInSlot;
    // The usual case ends here, with no search of m_odd.
    if (!odd && !slot.odd) return;
    const std::uint64_t key = slot.key();
    auto at = std::lower_bound(m_odd.begin(), m_odd.end(), key,
                               [](const Odd& o, std::uint64_t k) { return o.key < k; });
    // The slot had an odd record until now, so the search has found that record and not just a
    // place for one.
    if (!odd) {
        m_odd.erase(at);
        slot.odd = false;
        return;
    }
    if (!slot.odd) at = m_odd.insert(at, Odd{key, {}});
    slot.odd = true;
    at->rest = rest;
}

// Empty for an unknown MAC. The view's texts point into the book and hold until its next change.
std::optional<BookEntryView> DeviceBook::find(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_slots.size() || m_slots[at].key() != key) return std::nullopt;
    return viewAt(at);
}

// Entries are numbered in MAC order; index must be below the number of slots, as it is not
// checked.
BookEntryView DeviceBook::viewAt(std::size_t index) const {
    const Slot& slot = m_slots[index];
    const Rest rest = restOf(slot);
    return BookEntryView{macOf(slot.key()), text(rest.label),
                         text(rest.note),   rest.firstSeen,
                         rest.lastSeen,     slot.ip,
                         slot.mask,         slot.gateway,
                         text(rest.name),   text(rest.product.ref),
                         rest.modelCode,    text(rest.adapter.ref)};
}

// Gives a reference to value, keeping the old one when the text is the same, so recording an
// unchanged device adds nothing. Replaced bytes stay where they are and are only counted as
// garbage.
DeviceBook::TextRef DeviceBook::store(TextRef old, std::string_view value) {
    if (text(old) == value) return old;
    m_garbage += old.size;
    if (value.empty()) return {};
    // Offsets and sizes are 32 bits wide; a text ending beyond that range could not be referred
    // to.
    if (m_texts.size() + value.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the device book's texts exceed 4 GB");
    const TextRef ref{static_cast<std::uint32_t>(m_texts.size()),
                      static_cast<std::uint32_t>(value.size())};
    m_texts.append(value);
    return ref;
}

// Finds or adds a text in the shared table, by a linear search. Table entries are never removed,
// so places held in slots stay valid.
DeviceBook::SharedText DeviceBook::shared(SharedText old, std::string_view value) {
    if (value.empty()) return {};
    if (text(old.ref) == value) return old;
    for (std::size_t i = 0; i < m_shared.size(); ++i)
        if (text(m_shared[i]) == value) return {static_cast<std::uint8_t>(i + 1), m_shared[i]};
    const TextRef ref = store({}, value);
    // With the table full, the text is stored for this use alone and marked kOdd, which makes
    // setRest keep its reference in the odd record.
    if (m_shared.size() == kMostShared) return {kOdd, ref};
    m_shared.push_back(ref);
    return {static_cast<std::uint8_t>(m_shared.size()), ref};
}

// Overwrites what the device reports but keeps label, note and the first time seen. The adapter
// comes already shared, so that a search looks it up once and not for each device.
void DeviceBook::recordInto(Slot& slot, const DeviceRecord& device, std::int64_t when,
                            SharedText adapter) {
    Rest rest = restOf(slot);
    // 0 stands for never seen, as with an entry made only by setting a label.
    if (rest.firstSeen == 0) rest.firstSeen = when;
    rest.lastSeen = when;
    slot.ip = device.ip;
    slot.mask = device.mask;
    slot.gateway = device.gateway;
    // The name may fill its array with no terminator, so the length is bounded by the array's
    // size.
    const std::string_view name(device.name, strnlen(device.name, sizeof device.name));
    rest.name = plainAscii(name) ? store(rest.name, name) : store(rest.name, toValidUtf8(name));
    const char* product = modelName(device);
    rest.product = shared(rest.product, product ? product : "");
    rest.modelCode = device.modelCode;
    rest.adapter = adapter;
    setRest(slot, rest);
}

void DeviceBook::recordSeen(const DeviceRecord& device, std::int64_t when,
                            std::string_view adapter) {
    // This reference is stale once the texts are compacted, so dropGarbageIfLarge must come after
    // its last use.
    const SharedText kept = shared({}, adapter);
    recordInto(slotFor(keyOf(device.mac)), device, when, kept);
    dropGarbageIfLarge();
}

void DeviceBook::recordSearch(std::span<const DeviceRecord> devices, std::int64_t when,
                              std::string_view adapter) {
    recordAll(
        devices.size(), [&](std::size_t i) -> const DeviceRecord& { return devices[i]; }, when,
        adapter);
}

void DeviceBook::recordSearch(std::span<const DeviceRecord* const> devices, std::int64_t when,
                              std::string_view adapter) {
    // The explicit return type matters in both overloads: without it the lambda would return a
    // copy of each record.
    recordAll(
        devices.size(), [&](std::size_t i) -> const DeviceRecord& { return *devices[i]; }, when,
        adapter);
}

// Runs in two passes: the first makes slots for all unknown MACs, the second fills them in. No
// slot is added during the second, so every lookup there finds its key.
template <typename DeviceAt>
void DeviceBook::recordAll(std::size_t count, DeviceAt deviceAt, std::int64_t when,
                           std::string_view adapter) {
    // Only the devices the book does not know yet need an array of their own: they go in
    // with one merge from the end, rather than an insertion each.
    std::vector<std::uint64_t> added;
    for (std::size_t i = 0; i < count; ++i)
        if (const std::uint64_t key = keyOf(deviceAt(i).mac); !knows(key)) added.push_back(key);
    if (!added.empty()) {
        std::sort(added.begin(), added.end());
        // A new MAC given twice must get only one slot.
        added.erase(std::unique(added.begin(), added.end()), added.end());
        std::size_t old = m_slots.size(), next = added.size(), to = old + added.size();
        m_slots.resize(to);
        // Slots 10, 30 with 20, 40 added: 40 goes to index 3, 30 moves to 2, 20 goes to 1, and 10
        // is already in place. As to equals old + next before each step, no slot still to be moved
        // is overwritten.
        while (next > 0) {
            --to;
            if (old > 0 && m_slots[old - 1].key() > added[next - 1])
                m_slots[to] = m_slots[--old];
            else
                m_slots[to] = emptySlot<Slot>(added[--next]);
        }
        // placeOf below depends on samples of the merged array.
        resample();
    }
    added = {};
    // In the devices' order: of a MAC given twice, the later record holds.
    const SharedText kept = shared({}, adapter);
    for (std::size_t i = 0; i < count; ++i) {
        const DeviceRecord& device = deviceAt(i);
        recordInto(m_slots[placeOf(keyOf(device.mac))], device, when, kept);
    }
    dropGarbageIfLarge();
}

// Copies the texts still in use to a new string once the garbage is at least 1 MiB and at least
// half of all text. With 3 MiB of text, 1 MiB of garbage is left alone and 1.5 MiB is dropped.
// Every reference held outside the book's own arrays is stale afterwards.
void DeviceBook::dropGarbageIfLarge() {
    if (m_garbage < (1u << 20) || m_garbage < m_texts.size() / 2) return;
    std::string texts;
    texts.reserve(m_texts.size() - m_garbage);
    const auto copy = [&](TextRef ref) {
        if (ref.size == 0) return TextRef{};
        const TextRef moved{static_cast<std::uint32_t>(texts.size()), ref.size};
        texts.append(text(ref));
        return moved;
    };
    std::vector<TextRef> shared;
    // Shared texts are copied once, in table order, so that places in the slots keep their
    // meaning.
    for (const TextRef ref : m_shared) shared.push_back(copy(ref));
    const auto copyShared = [&](SharedText kept) {
        if (kept.place == 0) return kept;
        return kept.place == kOdd ? SharedText{kOdd, copy(kept.ref)}
                                  : SharedText{kept.place, shared[kept.place - 1u]};
    };
    // Sizes and places do not change, so no odd record is added or removed here.
    for (Slot& slot : m_slots) {
        Rest kept = restOf(slot);
        kept.label = copy(kept.label);
        kept.note = copy(kept.note);
        kept.name = copy(kept.name);
        kept.product = copyShared(kept.product);
        kept.adapter = copyShared(kept.adapter);
        setRest(slot, kept);
    }
    // Replaced only now, because restOf and the copying read the old texts and table until the
    // last slot is done.
    m_texts = std::move(texts);
    m_shared = std::move(shared);
    m_garbage = 0;
}

// Replaces the whole entry, label and note included, or adds it. The texts are stored as given,
// without the cleaning that setLabel and setNote do.
void DeviceBook::put(const BookEntry& entry) {
    Slot& slot = slotFor(keyOf(entry.mac));
    slot.ip = entry.ip;
    slot.mask = entry.mask;
    slot.gateway = entry.gateway;
    Rest rest = restOf(slot);
    rest.firstSeen = entry.firstSeen;
    rest.lastSeen = entry.lastSeen;
    rest.modelCode = entry.modelCode;
    rest.label = store(rest.label, entry.label);
    rest.note = store(rest.note, entry.note);
    rest.name = store(rest.name, entry.name);
    rest.product = shared(rest.product, entry.product);
    rest.adapter = shared(rest.adapter, entry.adapter);
    setRest(slot, rest);
    dropGarbageIfLarge();
}

// A MAC the book does not know gets an entry. An empty value takes the label away, and with it the
// odd record if nothing else needs one. The cleaned copy is made first, so value may be a view
// into the book.
void DeviceBook::setLabel(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    Slot& slot = slotFor(keyOf(mac));
    Rest rest = restOf(slot);
    rest.label = store(rest.label, kept);
    setRest(slot, rest);
    dropGarbageIfLarge();
}

void DeviceBook::setNote(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    Slot& slot = slotFor(keyOf(mac));
    Rest rest = restOf(slot);
    rest.note = store(rest.note, kept);
    setRest(slot, rest);
    dropGarbageIfLarge();
}

std::string_view DeviceBook::labelOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    // A slot without an odd record has no label, which spares the search of m_odd for such
    // devices.
    if (at == m_slots.size() || m_slots[at].key() != key || !m_slots[at].odd) return {};
    return text(oddOf(key)->rest.label);
}

std::string_view DeviceBook::noteOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_slots.size() || m_slots[at].key() != key || !m_slots[at].odd) return {};
    return text(oddOf(key)->rest.note);
}

// Compares contents and not storage: equal books may have their texts at other offsets and their
// shared tables in another order. Both are sorted by MAC, so equal indexes hold the entries to
// compare.
bool DeviceBook::operator==(const DeviceBook& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i)
        if (viewAt(i) != other.viewAt(i)) return false;
    return true;
}

std::string bookText(std::string_view text) {
    std::string valid = toValidUtf8(text);
    // NUL is valid UTF-8, so it has to be taken out separately.
    std::erase(valid, '\0');
    return valid;
}

}  // namespace zelk
