// Packets and patterned buffers shared by the decoder's tests.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/reply_decoder.h"
#include "protocol/reply_writer.h"

namespace zelk::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kRecordPattern = 0xA5;
inline constexpr char kMessagePattern = 0x5A;

// A record every byte of which is the pattern, so that any write shows.
inline DeviceRecord patternedRecord() {
    DeviceRecord record;
    std::memset(&record, kRecordPattern, sizeof record);
    return record;
}

inline bool isPatterned(const void* data, std::size_t size, std::uint8_t pattern) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != pattern) return false;
    return true;
}

inline std::uint32_t netIp(const char* dotted) {
    return inet_addr(dotted);
}

inline std::string repeated(char c, std::size_t n) {
    return std::string(n, c);
}

}  // namespace zelk::test
