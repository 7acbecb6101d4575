// Builds reply packets from tagged fields: the devices' side of the wire format, for the
// device simulator and the tests. It writes whatever it is told, malformed fields included.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "protocol/packet_format.h"

namespace zelk {

class ReplyWriter {
  public:
    explicit ReplyWriter(MessageType type) : ReplyWriter(static_cast<std::uint16_t>(type)) {}
    explicit ReplyWriter(std::uint16_t rawType) : m_type(rawType) {}

    ReplyWriter& mac(const MacAddress& mac);
    ReplyWriter& ip(std::uint32_t networkOrder) { return address(FieldTag::IpField, networkOrder); }
    ReplyWriter& mask(std::uint32_t networkOrder) {
        return address(FieldTag::MaskField, networkOrder);
    }
    ReplyWriter& gateway(std::uint32_t networkOrder) {
        return address(FieldTag::GatewayField, networkOrder);
    }
    ReplyWriter& name(std::string_view text) { return text_(FieldTag::NameField, text); }
    ReplyWriter& auxText(std::string_view text) { return text_(FieldTag::AuxTextField, text); }
    ReplyWriter& extraText(std::string_view text) { return text_(FieldTag::ExtraTextField, text); }
    ReplyWriter& message(std::string_view text) { return text_(FieldTag::MessageField, text); }
    ReplyWriter& model(std::uint8_t code) { return byteField(FieldTag::ModelField, code); }
    ReplyWriter& auxCode(std::uint8_t code) { return byteField(FieldTag::AuxCodeField, code); }
    ReplyWriter& status(std::uint8_t value) { return byteField(FieldTag::StatusField, value); }
    ReplyWriter& filler() { return raw({0}); }

    // A tag, a length byte and a value; the value is cut to 255 bytes.
    ReplyWriter& field(std::uint8_t tag, std::span<const std::uint8_t> value);
    // A one-byte field with a length byte of the caller's choosing.
    ReplyWriter& byteField(std::uint8_t tag, std::uint8_t lengthByte, std::uint8_t value);
    // Bytes as they stand, for undefined tags and broken fields.
    ReplyWriter& raw(std::span<const std::uint8_t> bytes);
    ReplyWriter& raw(std::initializer_list<std::uint8_t> bytes) {
        return raw(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
    }
    // Makes the header claim this payload length instead of the real one.
    ReplyWriter& claimPayloadLength(std::uint16_t length);
    ReplyWriter& magic(const std::array<std::uint8_t, 4>& magic);

    std::vector<std::uint8_t> bytes() const;

  private:
    ReplyWriter& address(FieldTag tag, std::uint32_t networkOrder);
    ReplyWriter& text_(FieldTag tag, std::string_view text);
    ReplyWriter& byteField(FieldTag tag, std::uint8_t value) {
        return byteField(static_cast<std::uint8_t>(tag), 1, value);
    }

    std::uint16_t m_type;
    std::array<std::uint8_t, 4> m_magic = kMagic;
    std::optional<std::uint16_t> m_claimedLength;
    std::vector<std::uint8_t> m_payload;
};

}  // namespace zelk
