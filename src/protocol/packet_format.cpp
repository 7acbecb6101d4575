#include "protocol/packet_format.h"

#include <algorithm>
#include <cstring>

namespace zelk {
namespace {

void putBigEndian16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::string_view sendablePassword(std::string_view password) {
    return password.substr(0, std::min(password.size(), kMaxPasswordLength));
}

}  // namespace

bool hasMagic(std::span<const std::uint8_t> packet) {
    return packet.size() >= kMagic.size() &&
           std::equal(kMagic.begin(), kMagic.end(), packet.begin());
}

bool readHeader(std::span<const std::uint8_t> packet, PacketHeader& header) {
    if (packet.size() < kHeaderSize) return false;
    std::copy_n(packet.begin(), 4, header.magic.begin());
    header.messageType = static_cast<std::uint16_t>(packet[4] << 8 | packet[5]);
    header.payloadLength = static_cast<std::uint16_t>(packet[6] << 8 | packet[7]);
    return true;
}

void writeHeader(std::span<std::uint8_t, kHeaderSize> out, std::uint16_t messageType,
                 std::uint16_t payloadLength) {
    std::copy(kMagic.begin(), kMagic.end(), out.begin());
    putBigEndian16(&out[4], messageType);
    putBigEndian16(&out[6], payloadLength);
}

std::size_t writeDiscoveryRequest(std::span<std::uint8_t> buffer, const MacAddress& target) {
    constexpr std::size_t payload = 6;
    if (buffer.size() < kHeaderSize + payload) return 0;
    writeHeader(buffer.first<kHeaderSize>(),
                static_cast<std::uint16_t>(MessageType::DiscoveryRequest), payload);
    std::copy(target.begin(), target.end(), &buffer[kHeaderSize]);
    return kHeaderSize + payload;
}

std::size_t writeSetAddressRequest(std::span<std::uint8_t> buffer, std::uint32_t ip,
                                   std::uint32_t mask, std::uint32_t gateway, const MacAddress& mac,
                                   std::string_view password) {
    const std::string_view sent = sendablePassword(password);
    const std::size_t payload = 19 + sent.size();
    if (buffer.size() < kHeaderSize + payload) return 0;
    writeHeader(buffer.first<kHeaderSize>(),
                static_cast<std::uint16_t>(MessageType::SetAddressRequest),
                static_cast<std::uint16_t>(payload));
    std::uint8_t* out = &buffer[kHeaderSize];
    // The addresses are already in network order: their bytes go out as they lie in memory.
    std::memcpy(out, &ip, 4);
    std::memcpy(out + 4, &mask, 4);
    std::memcpy(out + 8, &gateway, 4);
    std::copy(mac.begin(), mac.end(), out + 12);
    out[18] = static_cast<std::uint8_t>(sent.size());
    std::copy(sent.begin(), sent.end(), out + 19);
    return kHeaderSize + payload;
}

std::size_t writeFollowUpRequest(std::span<std::uint8_t> buffer, const MacAddress& mac,
                                 std::string_view password) {
    const std::string_view sent = sendablePassword(password);
    const std::size_t payload = 7 + sent.size();
    if (buffer.size() < kHeaderSize + payload) return 0;
    writeHeader(buffer.first<kHeaderSize>(),
                static_cast<std::uint16_t>(MessageType::FollowUpRequest),
                static_cast<std::uint16_t>(payload));
    std::uint8_t* out = &buffer[kHeaderSize];
    std::copy(mac.begin(), mac.end(), out);
    out[6] = static_cast<std::uint8_t>(sent.size());
    std::copy(sent.begin(), sent.end(), out + 7);
    return kHeaderSize + payload;
}

}  // namespace zelk
