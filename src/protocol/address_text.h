// The texts a user types for a device and its addresses: MAC addresses in the usual spellings,
// dotted IPv4 addresses, ADDRESS/PREFIX and subnet masks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/packet_format.h"

namespace zelk {

// Twelve hex digits in either case, in pairs joined all by ':' or all by '-', or not joined.
std::optional<MacAddress> parseMac(std::string_view text);
// Scripts get no guess: 010 may mean eight to one reader and ten to another. A person
// typing into an address field means ten.
enum class LeadingZeros { Refused, ReadAsDecimal };
// Four decimal parts 0..255; the result is in network order.
std::optional<std::uint32_t> parseIpv4(std::string_view text,
                                       LeadingZeros zeros = LeadingZeros::Refused);
// Whether the mask's one bits (network order) all come before its zero bits.
bool isContiguousMask(std::uint32_t networkOrderMask);
// A mask in network order whose one bits are contiguous from the top; 0.0.0.0 is not one.
std::optional<std::uint32_t> parseMask(std::string_view text);
// The network-order mask of a prefix length 0 to 32.
std::uint32_t maskOfPrefix(int bits);
// Which addresses a device may be given: device_address_check.h.

}  // namespace zelk
