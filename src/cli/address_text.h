// The texts a user types for a device and its addresses: MAC addresses in the usual spellings,
// dotted IPv4 addresses, ADDRESS/PREFIX and subnet masks.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/packet_format.h"

namespace zelk::cli {

// Twelve hex digits in either case, in pairs joined all by ':' or all by '-', or not joined.
std::optional<MacAddress> parseMac(std::string_view text);
// Four decimal parts 0..255 without leading zeros; the result is in network order.
std::optional<std::uint32_t> parseIpv4(std::string_view text);
// A mask in network order whose one bits are contiguous from the top; 0.0.0.0 is not one.
std::optional<std::uint32_t> parseMask(std::string_view text);
// 1..32 as a mask in network order.
std::optional<std::uint32_t> prefixToMask(std::string_view prefix);

struct AddressWithPrefix {
    std::uint32_t ip;                   // network order, never 0
    std::optional<std::uint32_t> mask;  // from /PREFIX, network order
};
// "A.B.C.D" or "A.B.C.D/N"; error says what is wrong (for "not a valid ...: TEXT" messages).
std::optional<AddressWithPrefix> parseAddressWithPrefix(std::string_view text,
                                                        std::string_view& error);

}  // namespace zelk::cli
