// Turns one received packet into a result code and, for a discovery reply, a filled record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/device_record.h"

namespace zelk {

// Plain integer result codes; the number itself is shown to the user.
struct ReplyResult {
    enum : int {
        Ok = 0,
        NoReply = 1,
        NetworkError = 2,
        BadReply = 3,
        Refused = 4,
        // Two different answers to one address request (never from the decoder): one of
        // them is forged, so whether the device took the settings is not known.
        Conflict = 5,
    };
};

inline constexpr std::size_t kMessageBufferSize = 256;

// packet: the bytes received, header first; never read past its end nor past
// kPacketBufferSize bytes, whatever the lengths inside claim. message: null, or a buffer of
// at least kMessageBufferSize bytes that receives a refusing device's message.
int decodeReply(std::span<const std::uint8_t> packet, DeviceRecord& record, char* message);
int decodeReplyCode(std::span<const std::uint8_t> packet, char* message);

// Whom a reply is for, read without decoding it: its message type and the MAC its fields
// name, when the walk over them reaches a MAC field. False for a packet that is none of
// the protocol's (shorter than a header, or a wrong magic).
struct ReplyAddressee {
    std::uint16_t messageType = 0;
    bool hasMac = false;
    MacAddress mac{};  // zero-filled past a shorter MAC value
};
bool readReplyAddressee(std::span<const std::uint8_t> packet, ReplyAddressee& out);

}  // namespace zelk
