// The wire format shared with the devices: endpoint, header, message types, field tags,
// and the writers that lay out the three requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelk {

using MacAddress = std::array<std::uint8_t, 6>;

// Every request goes to this group, never to a device's own address, so that a device
// without a usable address can still be reached.
inline constexpr char kDiscoveryGroup[] = "224.0.5.128";
inline constexpr std::uint32_t kDiscoveryGroupHostOrder = 0xE0000580u;  // 224.0.5.128
inline constexpr std::uint16_t kDiscoveryPort = 2362;
inline constexpr int kMulticastTtl = 64;

// One buffer of this size holds the request being built and then the reply received; a
// longer datagram is read as its first kPacketBufferSize bytes.
inline constexpr std::size_t kPacketBufferSize = 1456;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::array<std::uint8_t, 4> kMagic = {'Z', 'E', 'L', 'K'};
inline constexpr MacAddress kAllDevicesMac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The length byte carries at most 255. A longer password is cut to its first 255 bytes so
// that the length byte and the bytes sent always agree; no device can hold a longer one.
inline constexpr std::size_t kMaxPasswordLength = 255;

enum class MessageType : std::uint16_t {
    DiscoveryRequest = 1,
    DiscoveryReply = 2,
    SetAddressRequest = 3,
    SetAddressReply = 4,
    FollowUpRequest = 5,
    FollowUpReply = 6,
};

enum class FieldTag : std::uint8_t {
    Filler = 0,
    MacField = 1,
    IpField = 2,
    MaskField = 3,
    NameField = 4,
    AuxTextField = 5,
    ModelField = 6,
    AuxCodeField = 7,
    ExtraTextField = 8,
    MessageField = 9,
    StatusField = 10,
    GatewayField = 11,
};
inline constexpr std::uint8_t kLastDefinedTag = 11;

// The header as read from or written to the first kHeaderSize bytes of a packet. On the
// wire the two 16-bit fields are big-endian; here they are plain numbers.
struct PacketHeader {
    std::array<std::uint8_t, 4> magic{};
    std::uint16_t messageType = 0;
    std::uint16_t payloadLength = 0;
};

bool hasMagic(std::span<const std::uint8_t> packet);
// False when the packet is shorter than a header.
bool readHeader(std::span<const std::uint8_t> packet, PacketHeader& header);
void writeHeader(std::span<std::uint8_t, kHeaderSize> out, std::uint16_t messageType,
                 std::uint16_t payloadLength);

// Request writers. Each lays the request out from the buffer's first byte and returns its
// total length, or 0 when the buffer is too small. Addresses are in network order, as
// they go on the wire.
std::size_t writeDiscoveryRequest(std::span<std::uint8_t> buffer, const MacAddress& target);
std::size_t writeSetAddressRequest(std::span<std::uint8_t> buffer, std::uint32_t ip,
                                   std::uint32_t mask, std::uint32_t gateway, const MacAddress& mac,
                                   std::string_view password);
std::size_t writeFollowUpRequest(std::span<std::uint8_t> buffer, const MacAddress& mac,
                                 std::string_view password);

// Request readers: the devices' side of the three requests, for the simulator and the fuzz
// targets. Each reads a request's payload (the bytes after the header, cut to the length
// the header gives) and never reads past it.
inline constexpr std::size_t kDiscoveryRequestPayload = 6;  // target MAC
inline constexpr std::size_t kSetAddressFixedPayload = 19;  // ip, mask, gateway, MAC, length
inline constexpr std::size_t kFollowUpFixedPayload = 7;     // MAC, length byte

enum class RequestProblem {
    None,
    ShortPayload,     // shorter than the request's fixed part
    PasswordOverrun,  // the length byte claims more password bytes than the payload holds
};

struct DiscoveryRequestFields {
    MacAddress target{};
};
struct AddressRequestFields {
    std::uint32_t ip = 0, mask = 0, gateway = 0;  // network order; a set-address request only
    MacAddress mac{};
    std::uint8_t passwordLength = 0;  // the length byte, also when it overruns
    std::string_view password;        // into the payload; empty unless the reader succeeded
};

RequestProblem readDiscoveryRequest(std::span<const std::uint8_t> payload,
                                    DiscoveryRequestFields& out);
RequestProblem readSetAddressRequest(std::span<const std::uint8_t> payload,
                                     AddressRequestFields& out);
RequestProblem readFollowUpRequest(std::span<const std::uint8_t> payload,
                                   AddressRequestFields& out);
// Where the password of a request of this type starts in its payload; 0 for a type that
// carries none.
std::size_t passwordOffset(std::uint16_t messageType);

}  // namespace zelk
