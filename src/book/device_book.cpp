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
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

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

std::uint64_t DeviceBook::keyOf(const MacAddress& mac) {
    std::uint64_t key = 0;
    for (const std::uint8_t byte : mac) key = key << 8 | byte;
    return key;
}

MacAddress DeviceBook::macOf(std::uint64_t key) {
    MacAddress mac{};
    for (std::size_t i = mac.size(); i-- > 0; key >>= 8) mac[i] = static_cast<std::uint8_t>(key);
    return mac;
}

std::size_t DeviceBook::placeOf(std::uint64_t key) const {
    return static_cast<std::size_t>(std::lower_bound(m_keys.begin(), m_keys.end(), key) -
                                    m_keys.begin());
}

DeviceBook::Slot& DeviceBook::slotFor(const MacAddress& mac) {
    const std::uint64_t key = keyOf(mac);
    // The reader's entries come in MAC order: each goes on the end.
    if (m_keys.empty() || m_keys.back() < key) {
        m_keys.push_back(key);
        return m_slots.emplace_back();
    }
    const std::size_t at = placeOf(key);
    if (m_keys[at] == key) return m_slots[at];
    m_keys.insert(m_keys.begin() + static_cast<std::ptrdiff_t>(at), key);
    return *m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(at), Slot{});
}

std::optional<BookEntryView> DeviceBook::find(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_keys.size() || m_keys[at] != key) return std::nullopt;
    return viewAt(at);
}

BookEntryView DeviceBook::viewAt(std::size_t index) const {
    const Slot& slot = m_slots[index];
    return BookEntryView{macOf(m_keys[index]),
                         text(slot.label),
                         text(slot.note),
                         slot.firstSeen,
                         slot.lastSeen,
                         slot.ip,
                         slot.mask,
                         slot.gateway,
                         text(slot.name),
                         text(slot.product),
                         static_cast<int>(slot.modelCode),
                         text(slot.adapter)};
}

DeviceBook::TextRef DeviceBook::store(TextRef old, std::string_view value) {
    if (text(old) == value) return old;
    m_garbage += old.size;
    if (value.empty()) return {};
    if (m_texts.size() + value.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the device book's texts exceed 4 GB");
    const TextRef ref{static_cast<std::uint32_t>(m_texts.size()),
                      static_cast<std::uint32_t>(value.size())};
    m_texts.append(value);
    return ref;
}

DeviceBook::TextRef DeviceBook::shared(TextRef old, std::string_view value) {
    if (text(old) == value || value.empty()) return value.empty() ? TextRef{} : old;
    for (const TextRef ref : m_shared)
        if (text(ref) == value) return ref;
    // Beyond a few distinct texts this is no longer a text many entries share.
    constexpr std::size_t kMostShared = 64;
    const TextRef ref = store({}, value);
    if (m_shared.size() < kMostShared) m_shared.push_back(ref);
    return ref;
}

void DeviceBook::recordInto(Slot& slot, const DeviceRecord& device, std::int64_t when,
                            TextRef adapter) {
    if (slot.firstSeen == 0) slot.firstSeen = when;
    slot.lastSeen = when;
    slot.ip = device.ip;
    slot.mask = device.mask;
    slot.gateway = device.gateway;
    const std::string_view name(device.name, strnlen(device.name, sizeof device.name));
    slot.name = plainAscii(name) ? store(slot.name, name) : store(slot.name, toValidUtf8(name));
    const char* product = modelName(device);
    slot.product = shared(slot.product, product ? product : "");
    slot.modelCode = device.modelCode;
    slot.adapter = adapter;
}

void DeviceBook::recordSeen(const DeviceRecord& device, std::int64_t when,
                            std::string_view adapter) {
    const TextRef kept = shared({}, adapter);
    recordInto(slotFor(device.mac), device, when, kept);
    dropGarbageIfLarge();
}

void DeviceBook::recordSearch(std::span<const DeviceRecord> devices, std::int64_t when,
                              std::string_view adapter) {
    std::vector<Seen> seen;
    seen.reserve(devices.size());
    for (const DeviceRecord& device : devices) seen.push_back({keyOf(device.mac), &device});
    recordAll(seen, when, adapter);
}

void DeviceBook::recordSearch(std::span<const DeviceRecord* const> devices, std::int64_t when,
                              std::string_view adapter) {
    std::vector<Seen> seen;
    seen.reserve(devices.size());
    for (const DeviceRecord* device : devices) seen.push_back({keyOf(device->mac), device});
    recordAll(seen, when, adapter);
}

void DeviceBook::recordAll(std::vector<Seen>& seen, std::int64_t when, std::string_view adapter) {
    // The same MAC twice: the later record holds, as with one recordSeen after the other.
    std::stable_sort(seen.begin(), seen.end(),
                     [](const Seen& a, const Seen& b) { return a.key < b.key; });
    const TextRef kept = shared({}, adapter);
    std::size_t added = 0;
    for (std::size_t i = 0, at = 0; i < seen.size(); ++i) {
        if (i > 0 && seen[i].key == seen[i - 1].key) continue;
        at = static_cast<std::size_t>(
            std::lower_bound(m_keys.begin() + static_cast<std::ptrdiff_t>(at), m_keys.end(),
                             seen[i].key) -
            m_keys.begin());
        added += at == m_keys.size() || m_keys[at] != seen[i].key;
    }
    if (added > 0) {
        // One merge of the old entries and the new ones, rather than an insertion each.
        std::vector<std::uint64_t> keys;
        std::vector<Slot> slots;
        keys.reserve(m_keys.size() + added);
        slots.reserve(m_keys.size() + added);
        std::size_t old = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (i > 0 && seen[i].key == seen[i - 1].key) continue;
            for (; old < m_keys.size() && m_keys[old] < seen[i].key; ++old) {
                keys.push_back(m_keys[old]);
                slots.push_back(m_slots[old]);
            }
            keys.push_back(seen[i].key);
            if (old < m_keys.size() && m_keys[old] == seen[i].key)
                slots.push_back(m_slots[old++]);
            else
                slots.emplace_back();
        }
        keys.insert(keys.end(), m_keys.begin() + static_cast<std::ptrdiff_t>(old), m_keys.end());
        slots.insert(slots.end(), m_slots.begin() + static_cast<std::ptrdiff_t>(old),
                     m_slots.end());
        m_keys = std::move(keys);
        m_slots = std::move(slots);
    }
    std::size_t at = 0;
    for (const Seen& one : seen) {
        at = static_cast<std::size_t>(
            std::lower_bound(m_keys.begin() + static_cast<std::ptrdiff_t>(at), m_keys.end(),
                             one.key) -
            m_keys.begin());
        recordInto(m_slots[at], *one.device, when, kept);
    }
    dropGarbageIfLarge();
}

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
    for (const TextRef ref : m_shared) shared.push_back(copy(ref));
    const auto copyShared = [&](TextRef ref) {
        for (std::size_t i = 0; i < m_shared.size(); ++i)
            if (m_shared[i].at == ref.at && m_shared[i].size == ref.size) return shared[i];
        return copy(ref);
    };
    for (Slot& slot : m_slots) {
        slot.label = copy(slot.label);
        slot.note = copy(slot.note);
        slot.name = copy(slot.name);
        slot.product = copyShared(slot.product);
        slot.adapter = copyShared(slot.adapter);
    }
    m_texts = std::move(texts);
    m_shared = std::move(shared);
    m_garbage = 0;
}

void DeviceBook::put(const BookEntry& entry) {
    Slot& slot = slotFor(entry.mac);
    slot.firstSeen = entry.firstSeen;
    slot.lastSeen = entry.lastSeen;
    slot.ip = entry.ip;
    slot.mask = entry.mask;
    slot.gateway = entry.gateway;
    slot.modelCode = static_cast<std::uint32_t>(entry.modelCode);
    slot.label = store(slot.label, entry.label);
    slot.note = store(slot.note, entry.note);
    slot.name = store(slot.name, entry.name);
    slot.product = shared(slot.product, entry.product);
    slot.adapter = shared(slot.adapter, entry.adapter);
    dropGarbageIfLarge();
}

void DeviceBook::setLabel(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    Slot& slot = slotFor(mac);
    slot.label = store(slot.label, kept);
    dropGarbageIfLarge();
}

void DeviceBook::setNote(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    Slot& slot = slotFor(mac);
    slot.note = store(slot.note, kept);
    dropGarbageIfLarge();
}

std::string_view DeviceBook::labelOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    return at < m_keys.size() && m_keys[at] == key ? text(m_slots[at].label) : std::string_view();
}

std::string_view DeviceBook::noteOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    return at < m_keys.size() && m_keys[at] == key ? text(m_slots[at].note) : std::string_view();
}

bool DeviceBook::operator==(const DeviceBook& other) const {
    if (m_keys != other.m_keys) return false;
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (viewAt(i) != other.viewAt(i)) return false;
    return true;
}

std::string bookText(std::string_view text) {
    std::string valid = toValidUtf8(text);
    std::erase(valid, '\0');
    return valid;
}

}  // namespace zelk
