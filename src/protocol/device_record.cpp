/*
 * Turns the binary fields of a device record into text for display. The functions ending in End do
 * the formatting and return the position of the NUL, so that a caller can go on writing from
 * there; the other forms call them and differ only in what they return. Model names come from a
 * fixed table and are given only for a record that carries the protocol's magic.
 */
#include "protocol/device_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zelk {
namespace {

// Codes 12 and 13 name the same models as 8 and 9.
constexpr const char* kModelNames[kModelCount] = {
    "Unknown",          "Kestrel 8", "Kestrel 16",           "Kestrel 32",
    "Kestrel 16 Rack",  "Harrier",   "Harrier Rack",         "Zelk Solo Link",
    "Kestrel 2",        "Kestrel 4", "Zelk Solo Plant Link", "Zelk Solo Console",
    "Kestrel 2",        "Kestrel 4", "Zelk Solo Serial",     "Zelk Solo Plant",
    "Zelk Solo Module",
};

}  // namespace

char* formatMac(const MacAddress& mac, char* text) {
    formatMacEnd(mac, text);
    return text;
}

char* formatMacEnd(const MacAddress& mac, char* text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    char* out = text;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i != 0) *out++ = ':';
        *out++ = kHex[mac[i] >> 4];
        *out++ = kHex[mac[i] & 0x0F];
    }
    *out = '\0';
    return out;
}

char* formatIpv4(std::uint32_t networkOrder, char* text) {
    formatIpv4End(networkOrder, text);
    return text;
}

char* formatIpv4End(std::uint32_t networkOrder, char* text) {
    // By hand rather than snprintf: a list of 50,000 devices formats 150,000 addresses.
    std::uint8_t octets[4];
    // Copying the bytes as they lie makes octets[0] the first octet whatever the host's byte
    // order.
    std::memcpy(octets, &networkOrder, sizeof octets);
    char* out = text;
    for (int i = 0; i < 4; ++i) {
        if (i != 0) *out++ = '.';
        const unsigned octet = octets[i];
        if (octet >= 100) *out++ = static_cast<char>('0' + octet / 100);
        // The remainder keeps an inner zero: 205 gives 2, then 20 % 10 = 0, then 5, while 7 skips
        // both lines.
        if (octet >= 10) *out++ = static_cast<char>('0' + octet / 10 % 10);
        *out++ = static_cast<char>('0' + octet % 10);
    }
    *out = '\0';
    return out;
}

bool isValidRecord(const DeviceRecord& record) {
    return std::equal(kMagic.begin(), kMagic.end(), record.magic.begin());
}

const char* modelName(const DeviceRecord& record) {
    if (!isValidRecord(record)) return nullptr;
    // A code past the table reads as "Unknown", like code 0.
    return record.modelCode < kModelCount ? kModelNames[record.modelCode] : kModelNames[0];
}

std::string ipv4String(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    return formatIpv4(networkOrder, text);
}

std::string macString(const MacAddress& mac) {
    char text[kMacTextSize];
    return formatMac(mac, text);
}

}  // namespace zelk
