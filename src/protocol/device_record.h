// One device as its discovery reply described it: a fixed-size value copied whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "protocol/packet_format.h"

namespace zelk {

inline constexpr std::size_t kRecordTextSize = 255;  // at most 254 characters and a NUL
inline constexpr std::size_t kMacTextSize = 18;      // "00:0A:FF:10:20:3B" and a NUL

struct DeviceRecord {
    std::array<std::uint8_t, 4> magic;  // "ZELK" in a record filled from a discovery reply
    std::uint8_t messageType;           // type of the reply that filled the record
    MacAddress mac;
    std::uint8_t modelCode;  // 0..16
    std::uint8_t auxCode;    // 0..127
    std::uint32_t ip;        // network order; 0 when the device has none
    char name[kRecordTextSize];
    char auxText[kRecordTextSize];
    std::uint32_t mask;     // network order
    std::uint32_t gateway;  // network order
    // The search adapters (bit i: the engine's adapter i) through which the device answered;
    // 0 when the search went by the system's routing. Set by the pass, not by the decoder.
    std::uint32_t answeredOn;
    // 1 when, in the pass that stored this record, another, different discovery reply came
    // for the same MAC (another sender or other contents): one of the two is forged or two
    // devices share the MAC. The first reply is the one kept. 0 from the decoder.
    std::uint8_t conflictingReply;
};
static_assert(std::is_trivially_copyable_v<DeviceRecord>);
static_assert(std::is_standard_layout_v<DeviceRecord>);

// Writes the MAC's one text form ("%02X:" five times, then "%02X") into text, which holds
// at least kMacTextSize bytes, and returns text.
char* formatMac(const MacAddress& mac, char* text);
// The same, returning the end of the text (where its NUL is).
char* formatMacEnd(const MacAddress& mac, char* text);
inline constexpr std::size_t kIpv4TextSize = 16;  // "255.255.255.255" and a NUL
// Writes the dotted form of an address held in network order (first octet first in
// memory), as inet_ntoa does, into text of at least kIpv4TextSize bytes; returns text.
char* formatIpv4(std::uint32_t networkOrder, char* text);
char* formatIpv4End(std::uint32_t networkOrder, char* text);

// The same texts as strings, for callers that keep them.
std::string ipv4String(std::uint32_t networkOrder);
std::string macString(const MacAddress& mac);
bool isValidRecord(const DeviceRecord& record);
// The model-name table's text for the record's code; null for a record that is not valid.
const char* modelName(const DeviceRecord& record);
inline constexpr int kModelCount = 17;

}  // namespace zelk
