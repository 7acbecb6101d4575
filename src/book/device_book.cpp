#include "book/device_book.h"

#include <cstring>

#include "export/device_text.h"

namespace zelk {

const BookEntry* DeviceBook::find(const MacAddress& mac) const {
    const auto found = m_entries.find(mac);
    return found == m_entries.end() ? nullptr : &found->second;
}

BookEntry& DeviceBook::entryFor(const MacAddress& mac) {
    auto [place, added] = m_entries.try_emplace(mac);
    if (added) place->second.mac = mac;
    return place->second;
}

BookEntry& DeviceBook::append(BookEntry entry) {
    const MacAddress mac = entry.mac;
    auto place = m_entries.emplace_hint(m_entries.end(), mac, std::move(entry));
    return place->second;
}

void DeviceBook::recordSeen(const DeviceRecord& device, std::int64_t when,
                            std::string_view adapter) {
    BookEntry& entry = entryFor(device.mac);
    if (entry.firstSeen == 0) entry.firstSeen = when;
    entry.lastSeen = when;
    entry.ip = device.ip;
    entry.mask = device.mask;
    entry.gateway = device.gateway;
    entry.name =
        toValidUtf8(std::string_view(device.name, strnlen(device.name, sizeof device.name)));
    const char* product = modelName(device);
    entry.product = product ? product : "";
    entry.modelCode = device.modelCode;
    entry.adapter = adapter;
}

void DeviceBook::setLabel(const MacAddress& mac, std::string_view text) {
    entryFor(mac).label = bookText(text);
}

void DeviceBook::setNote(const MacAddress& mac, std::string_view text) {
    entryFor(mac).note = bookText(text);
}

std::string_view DeviceBook::labelOf(const MacAddress& mac) const {
    const BookEntry* entry = find(mac);
    return entry ? std::string_view(entry->label) : std::string_view();
}

std::string_view DeviceBook::noteOf(const MacAddress& mac) const {
    const BookEntry* entry = find(mac);
    return entry ? std::string_view(entry->note) : std::string_view();
}

std::string bookText(std::string_view text) {
    std::string valid = toValidUtf8(text);
    std::erase(valid, '\0');
    return valid;
}

}  // namespace zelk
