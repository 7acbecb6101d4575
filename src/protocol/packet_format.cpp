/*
 * Lays out the three requests and reads their payloads back. Each writer checks the whole length
 * against the buffer before its first write, so a return of 0 leaves the buffer untouched; then it
 * writes the header and the payload behind it. The readers take the payload without its header and
 * check the fixed part before reading a field. In the two requests with a password, the last byte
 * of the fixed part is the password's length and the text follows it directly.
 */
#include "protocol/packet_format.h"

#include <algorithm>
#include <cstring>

namespace zelk {
namespace {

void putBigEndian16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// Returns a view into the caller's bytes, not a copy. The writers take both the payload size and
// the length byte from this view, never from the original password.
std::string_view sendablePassword(std::string_view password) {
    return password.substr(0, std::min(password.size(), kMaxPasswordLength));
}

// Does no bounds check: the caller must know that offset + 6 bytes are there.
MacAddress macAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    MacAddress mac;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), mac.size(), mac.begin());
    return mac;
}

// Network order stays network order: the four bytes are copied as they lie.
std::uint32_t addressAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint32_t address;
    std::memcpy(&address, bytes.data() + offset, 4);
    return address;
}

// The parameter fixed counts the length byte as its last byte, so the password starts at offset
// fixed. With fixed = 7 and a payload of 10 bytes, a length byte of 3 passes and 4 is an overrun.
RequestProblem readPassword(std::span<const std::uint8_t> payload, std::size_t fixed,
                            AddressRequestFields& out) {
    out.passwordLength = payload[fixed - 1];
    if (fixed + out.passwordLength > payload.size()) return RequestProblem::PasswordOverrun;
    // The view points into the payload and is good only while those bytes live.
    out.password =
        std::string_view(reinterpret_cast<const char*>(payload.data()) + fixed, out.passwordLength);
    return RequestProblem::None;
}

}  // namespace

RequestProblem readDiscoveryRequest(std::span<const std::uint8_t> payload,
                                    DiscoveryRequestFields& out) {
    // A longer payload is accepted and the bytes behind the MAC are ignored.
    if (payload.size() < kDiscoveryRequestPayload) return RequestProblem::ShortPayload;
    out.target = macAt(payload, 0);
    return RequestProblem::None;
}

RequestProblem readSetAddressRequest(std::span<const std::uint8_t> payload,
                                     AddressRequestFields& out) {
    if (payload.size() < kSetAddressFixedPayload) return RequestProblem::ShortPayload;
    // These fields are filled before the password is checked, so they hold the request's values
    // even when the result is PasswordOverrun.
    out.ip = addressAt(payload, 0);
    out.mask = addressAt(payload, 4);
    out.gateway = addressAt(payload, 8);
    out.mac = macAt(payload, 12);
    return readPassword(payload, kSetAddressFixedPayload, out);
}

RequestProblem readFollowUpRequest(std::span<const std::uint8_t> payload,
                                   AddressRequestFields& out) {
    if (payload.size() < kFollowUpFixedPayload) return RequestProblem::ShortPayload;
    // The three addresses in out keep what they held, since this request carries none.
    out.mac = macAt(payload, 0);
    return readPassword(payload, kFollowUpFixedPayload, out);
}

std::size_t passwordOffset(std::uint16_t messageType) {
    // The enum has a fixed underlying type, so casting an unknown number is well defined and ends
    // in the default case.
    switch (static_cast<MessageType>(messageType)) {
        case MessageType::SetAddressRequest:
            return kSetAddressFixedPayload;
        case MessageType::FollowUpRequest:
            return kFollowUpFixedPayload;
        default:
            return 0;
    }
}

bool hasMagic(std::span<const std::uint8_t> packet) {
    // The size is tested first because std::equal would read four bytes even from a shorter
    // packet.
    return packet.size() >= kMagic.size() &&
           std::equal(kMagic.begin(), kMagic.end(), packet.begin());
}

bool readHeader(std::span<const std::uint8_t> packet, PacketHeader& header) {
    if (packet.size() < kHeaderSize) return false;
    // The magic is copied, not checked; that is the job of hasMagic.
    std::copy_n(packet.begin(), 4, header.magic.begin());
    // The high byte comes first: 0x01 and 0x2C give 300.
    header.messageType = static_cast<std::uint16_t>(packet[4] << 8 | packet[5]);
    // This is the length the packet claims, which may be more than the bytes that follow.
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
    constexpr std::size_t payload = kDiscoveryRequestPayload;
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
    // At most 19 + 255 = 274, so the cast to 16 bits below loses nothing.
    const std::size_t payload = kSetAddressFixedPayload + sent.size();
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
    // The addresses and the MAC take bytes 0 to 17, which leaves byte 18 for the length. A
    // six-byte password makes a packet of 8 + 19 + 6 = 33 bytes.
    out[kSetAddressFixedPayload - 1] = static_cast<std::uint8_t>(sent.size());
    std::copy(sent.begin(), sent.end(), out + kSetAddressFixedPayload);
    return kHeaderSize + payload;
}

std::size_t writeFollowUpRequest(std::span<std::uint8_t> buffer, const MacAddress& mac,
                                 std::string_view password) {
    const std::string_view sent = sendablePassword(password);
    const std::size_t payload = kFollowUpFixedPayload + sent.size();
    if (buffer.size() < kHeaderSize + payload) return 0;
    writeHeader(buffer.first<kHeaderSize>(),
                static_cast<std::uint16_t>(MessageType::FollowUpRequest),
                static_cast<std::uint16_t>(payload));
    std::uint8_t* out = &buffer[kHeaderSize];
    std::copy(mac.begin(), mac.end(), out);
    out[kFollowUpFixedPayload - 1] = static_cast<std::uint8_t>(sent.size());
    // An empty password copies nothing and the request ends at its length byte, 15 bytes in all.
    std::copy(sent.begin(), sent.end(), out + kFollowUpFixedPayload);
    return kHeaderSize + payload;
}

}  // namespace zelk
