/*
 * Turns MAC, IPv4 and mask texts into binary values, refusing a malformed text as a whole.
 * parseMask builds on parseIpv4 and isContiguousMask. Addresses travel in network order, so the
 * mask arithmetic converts to or from host order.
 */
#include "protocol/address_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace zelk {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDecimal(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<MacAddress> parseMac(std::string_view text) {
    std::size_t step = 2;
    char separator = 0;
    // Six pairs and five separators make 17 characters; with step 3 the last pair sits at 15 and
    // 16.
    if (text.size() == 17) {
        separator = text[2];
        if (separator != ':' && separator != '-') return std::nullopt;
        step = 3;
    } else if (text.size() != 12) {
        return std::nullopt;
    }
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * step;
        if (separator && i > 0 && text[at - 1] != separator) return std::nullopt;
        const int high = hexValue(text[at]);
        const int low = hexValue(text[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        mac[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return mac;
}

std::optional<std::uint32_t> parseIpv4(std::string_view text, LeadingZeros zeros) {
    std::uint8_t bytes[4];
    for (int part = 0; part < 4; ++part) {
        // The last part takes all the rest, so 1.2.3.4.5 leaves "4.5", which isDecimal refuses.
        const std::size_t end = part < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        if (!isDecimal(digits) || digits.size() > 3) return std::nullopt;
        if (zeros == LeadingZeros::Refused && digits.size() > 1 && digits[0] == '0')
            return std::nullopt;
        unsigned value = 0;
        // The result needs no check: one to three digits give at most 999.
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (value > 255) return std::nullopt;
        bytes[part] = static_cast<std::uint8_t>(value);
        text.remove_prefix(part < 3 ? end + 1 : end);
    }
    std::uint32_t address;
    static_assert(sizeof address == sizeof bytes);
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

bool isContiguousMask(std::uint32_t networkOrderMask) {
    // Contiguous from the top: the complement plus one is a power of two.
    const std::uint32_t hosts = ~ntohl(networkOrderMask);
    return (hosts & (hosts + 1)) == 0;
}

std::optional<std::uint32_t> parseMask(std::string_view text) {
    const auto mask = parseIpv4(text);
    if (!mask || *mask == 0 || !isContiguousMask(*mask)) return std::nullopt;
    return mask;
}

std::uint32_t maskOfPrefix(int bits) {
    // Zero is handled apart because shifting a 32-bit value by 32 is undefined. For 24 the shift
    // is 8, giving 0xFFFFFF00.
    const std::uint32_t hostOrder = bits <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(bits, 32));
    return htonl(hostOrder);
}

}  // namespace zelk
