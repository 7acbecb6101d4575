// The provisioning file: CSV (RFC 4180) with the heading mac,ip,mask,gateway (mask and gateway
// may be left out of the heading or left empty in a row; ip may carry /PREFIX). Every row is
// checked before anything is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/packet_format.h"

namespace zelk {

struct ProvisionRow {
    int line;             // where the row starts in the file, from 1
    std::string macText;  // as formatMac writes it
    MacAddress mac;
    std::uint32_t ip;                      // network order
    std::optional<std::uint32_t> mask;     // absent: the device keeps its own
    std::optional<std::uint32_t> gateway;  // absent: the device keeps its own
};

struct ProvisionFile {
    std::vector<ProvisionRow> rows;
    std::vector<std::string> errors;  // "line N: ..." each; the file is usable only without
};

// The most a provisioning file may hold: the bytes read and the rows under the heading. A
// larger file is refused before it is parsed, so neither its reading nor its errors grow
// without end.
inline constexpr std::size_t kMaxProvisionFileBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxProvisionRows = 65536;

// A UTF-8 byte order mark at the start is skipped (spreadsheets write one).
ProvisionFile parseProvisionFile(std::string_view text);

// The rows as a file parseProvisionFile reads back (mask and gateway left empty when absent).
std::string provisionFileText(const std::vector<ProvisionRow>& rows);

}  // namespace zelk
