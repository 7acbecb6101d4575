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

bool DeviceBook::knows(std::uint64_t key) const {
    const std::size_t at = placeOf(key);
    return at < m_keys.size() && m_keys[at] == key;
}

DeviceBook::Slot& DeviceBook::slotFor(std::uint64_t key) {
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

const DeviceBook::Odd* DeviceBook::oddOf(std::uint64_t key) const {
    const auto at = std::lower_bound(m_odd.begin(), m_odd.end(), key,
                                     [](const Odd& odd, std::uint64_t k) { return odd.key < k; });
    return at != m_odd.end() && at->key == key ? &*at : nullptr;
}

DeviceBook::Texts DeviceBook::textsOf(const Slot& slot, std::uint64_t key) const {
    static const Odd kNone;
    const Odd& odd = slot.odd ? *oddOf(key) : kNone;
    const auto sharedText = [&](std::uint8_t place, TextRef oddRef) {
        if (place == kOdd) return SharedText{kOdd, oddRef};
        return place == 0 ? SharedText{} : SharedText{place, m_shared[place - 1u]};
    };
    return Texts{odd.label, odd.note,
                 slot.nameSize == kOdd ? odd.name : TextRef{slot.nameAt, slot.nameSize},
                 sharedText(slot.product, odd.product), sharedText(slot.adapter, odd.adapter)};
}

void DeviceBook::setTexts(Slot& slot, std::uint64_t key, const Texts& texts) {
    const bool nameInSlot = texts.name.size < kOdd;
    slot.nameAt = nameInSlot ? texts.name.at : 0;
    slot.nameSize = nameInSlot ? static_cast<std::uint8_t>(texts.name.size) : kOdd;
    slot.product = texts.product.place;
    slot.adapter = texts.adapter.place;
    const bool odd = texts.label.size > 0 || texts.note.size > 0 || !nameInSlot ||
                     slot.product == kOdd || slot.adapter == kOdd;
    if (!odd && !slot.odd) return;
    auto at = std::lower_bound(m_odd.begin(), m_odd.end(), key,
                               [](const Odd& o, std::uint64_t k) { return o.key < k; });
    if (!odd) {
        m_odd.erase(at);
        slot.odd = false;
        return;
    }
    if (!slot.odd) at = m_odd.insert(at, Odd{key, {}, {}, {}, {}, {}});
    slot.odd = true;
    *at = Odd{key,
              texts.label,
              texts.note,
              nameInSlot ? TextRef{} : texts.name,
              slot.product == kOdd ? texts.product.ref : TextRef{},
              slot.adapter == kOdd ? texts.adapter.ref : TextRef{}};
}

std::optional<BookEntryView> DeviceBook::find(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_keys.size() || m_keys[at] != key) return std::nullopt;
    return viewAt(at);
}

BookEntryView DeviceBook::viewAt(std::size_t index) const {
    const Slot& slot = m_slots[index];
    const Texts texts = textsOf(slot, m_keys[index]);
    return BookEntryView{macOf(m_keys[index]),
                         text(texts.label),
                         text(texts.note),
                         slot.firstSeen,
                         slot.lastSeen,
                         slot.ip,
                         slot.mask,
                         slot.gateway,
                         text(texts.name),
                         text(texts.product.ref),
                         static_cast<int>(slot.modelCode),
                         text(texts.adapter.ref)};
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

DeviceBook::SharedText DeviceBook::shared(SharedText old, std::string_view value) {
    if (value.empty()) return {};
    if (text(old.ref) == value) return old;
    for (std::size_t i = 0; i < m_shared.size(); ++i)
        if (text(m_shared[i]) == value) return {static_cast<std::uint8_t>(i + 1), m_shared[i]};
    const TextRef ref = store({}, value);
    if (m_shared.size() == kMostShared) return {kOdd, ref};
    m_shared.push_back(ref);
    return {static_cast<std::uint8_t>(m_shared.size()), ref};
}

void DeviceBook::recordInto(Slot& slot, std::uint64_t key, const DeviceRecord& device,
                            std::int64_t when, SharedText adapter) {
    if (slot.firstSeen == 0) slot.firstSeen = when;
    slot.lastSeen = when;
    slot.ip = device.ip;
    slot.mask = device.mask;
    slot.gateway = device.gateway;
    Texts texts = textsOf(slot, key);
    const std::string_view name(device.name, strnlen(device.name, sizeof device.name));
    texts.name = plainAscii(name) ? store(texts.name, name) : store(texts.name, toValidUtf8(name));
    const char* product = modelName(device);
    texts.product = shared(texts.product, product ? product : "");
    slot.modelCode = device.modelCode;
    texts.adapter = adapter;
    setTexts(slot, key, texts);
}

void DeviceBook::recordSeen(const DeviceRecord& device, std::int64_t when,
                            std::string_view adapter) {
    const SharedText kept = shared({}, adapter);
    const std::uint64_t key = keyOf(device.mac);
    recordInto(slotFor(key), key, device, when, kept);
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
    recordAll(
        devices.size(), [&](std::size_t i) -> const DeviceRecord& { return *devices[i]; }, when,
        adapter);
}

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
        added.erase(std::unique(added.begin(), added.end()), added.end());
        std::size_t old = m_keys.size(), next = added.size(), to = old + added.size();
        m_keys.resize(to);
        m_slots.resize(to);
        while (next > 0) {
            --to;
            if (old > 0 && m_keys[old - 1] > added[next - 1]) {
                --old;
                m_keys[to] = m_keys[old];
                m_slots[to] = m_slots[old];
            } else {
                m_keys[to] = added[--next];
                m_slots[to] = Slot{};
            }
        }
    }
    added = {};
    // In the devices' order: of a MAC given twice, the later record holds.
    const SharedText kept = shared({}, adapter);
    for (std::size_t i = 0; i < count; ++i) {
        const DeviceRecord& device = deviceAt(i);
        const std::size_t at = placeOf(keyOf(device.mac));
        recordInto(m_slots[at], m_keys[at], device, when, kept);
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
    const auto copyShared = [&](SharedText kept) {
        if (kept.place == 0) return kept;
        return kept.place == kOdd ? SharedText{kOdd, copy(kept.ref)}
                                  : SharedText{kept.place, shared[kept.place - 1u]};
    };
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        Texts kept = textsOf(m_slots[i], m_keys[i]);
        kept.label = copy(kept.label);
        kept.note = copy(kept.note);
        kept.name = copy(kept.name);
        kept.product = copyShared(kept.product);
        kept.adapter = copyShared(kept.adapter);
        setTexts(m_slots[i], m_keys[i], kept);
    }
    m_texts = std::move(texts);
    m_shared = std::move(shared);
    m_garbage = 0;
}

void DeviceBook::put(const BookEntry& entry) {
    const std::uint64_t key = keyOf(entry.mac);
    Slot& slot = slotFor(key);
    slot.firstSeen = entry.firstSeen;
    slot.lastSeen = entry.lastSeen;
    slot.ip = entry.ip;
    slot.mask = entry.mask;
    slot.gateway = entry.gateway;
    slot.modelCode = static_cast<std::uint32_t>(entry.modelCode);
    Texts texts = textsOf(slot, key);
    texts.label = store(texts.label, entry.label);
    texts.note = store(texts.note, entry.note);
    texts.name = store(texts.name, entry.name);
    texts.product = shared(texts.product, entry.product);
    texts.adapter = shared(texts.adapter, entry.adapter);
    setTexts(slot, key, texts);
    dropGarbageIfLarge();
}

void DeviceBook::setLabel(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    const std::uint64_t key = keyOf(mac);
    Slot& slot = slotFor(key);
    Texts texts = textsOf(slot, key);
    texts.label = store(texts.label, kept);
    setTexts(slot, key, texts);
    dropGarbageIfLarge();
}

void DeviceBook::setNote(const MacAddress& mac, std::string_view value) {
    const std::string kept = bookText(value);
    const std::uint64_t key = keyOf(mac);
    Slot& slot = slotFor(key);
    Texts texts = textsOf(slot, key);
    texts.note = store(texts.note, kept);
    setTexts(slot, key, texts);
    dropGarbageIfLarge();
}

std::string_view DeviceBook::labelOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_keys.size() || m_keys[at] != key || !m_slots[at].odd) return {};
    return text(oddOf(key)->label);
}

std::string_view DeviceBook::noteOf(const MacAddress& mac) const {
    const std::uint64_t key = keyOf(mac);
    const std::size_t at = placeOf(key);
    if (at == m_keys.size() || m_keys[at] != key || !m_slots[at].odd) return {};
    return text(oddOf(key)->note);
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
