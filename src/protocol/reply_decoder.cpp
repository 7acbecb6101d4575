#include "protocol/reply_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace zelk {
namespace {

// What the walk over a reply's fields gathered, with the defaults of absent fields.
struct GatheredFields {
    // A reply without a MAC field, or with a shorter value, leaves the missing bytes zero.
    MacAddress mac{};
    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint8_t modelCode = 0;
    std::uint8_t auxCode = 0xFF;
    std::uint8_t status = 0xFE;  // stands for a missing status field
    std::optional<std::string_view> name;
    std::optional<std::string_view> auxText;
    std::optional<std::string_view> message;
};

std::string_view textUpToNul(const std::uint8_t* value, std::size_t length) {
    const auto* begin = reinterpret_cast<const char*>(value);
    const void* nul = std::memchr(begin, '\0', length);
    return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : length};
}

// Walks the payload; returns Ok when it ran to the end of payloadLength, BadReply when it
// met an undefined tag or ran out of received bytes. A field that would run past what was
// received (or past the claimed payload) is not taken: the walk stops before it, so the
// position and the remaining count can never disagree or leave the datagram.
int walkFields(std::span<const std::uint8_t> payload, bool truncated, GatheredFields& out) {
    std::size_t pos = 0;
    while (pos < payload.size()) {
        const std::size_t remaining = payload.size() - pos;
        const std::uint8_t tag = payload[pos];
        if (tag > kLastDefinedTag) return ReplyResult::BadReply;
        std::size_t size;
        switch (static_cast<FieldTag>(tag)) {
            case FieldTag::Filler:
                size = 1;
                break;
            case FieldTag::IpField:
            case FieldTag::MaskField:
            case FieldTag::GatewayField:
                size = 6;  // the length byte is not consulted
                break;
            case FieldTag::ModelField:
            case FieldTag::AuxCodeField:
            case FieldTag::StatusField:
                // Stepped over by 3 whatever the length byte says, like the 4-byte fields.
                size = 3;
                break;
            default:  // MAC and text fields: tag, length byte, value
                if (remaining < 2) return ReplyResult::BadReply;
                size = 2 + std::size_t{payload[pos + 1]};
                break;
        }
        if (size > remaining) return ReplyResult::BadReply;
        const std::uint8_t* value = payload.data() + pos + 2;
        const std::size_t valueLength = size - 2;
        switch (static_cast<FieldTag>(tag)) {
            case FieldTag::Filler:
                break;
            case FieldTag::MacField:
                out.mac = {};
                std::copy_n(value, std::min(valueLength, out.mac.size()), out.mac.begin());
                break;
            case FieldTag::IpField:
                std::memcpy(&out.ip, value, 4);
                break;
            case FieldTag::MaskField:
                std::memcpy(&out.mask, value, 4);
                break;
            case FieldTag::GatewayField:
                std::memcpy(&out.gateway, value, 4);
                break;
            case FieldTag::ModelField:
                out.modelCode = *value;
                break;
            case FieldTag::AuxCodeField:
                out.auxCode = *value;
                break;
            case FieldTag::StatusField:
                out.status = *value;
                break;
            case FieldTag::NameField:
                out.name = textUpToNul(value, valueLength);
                break;
            case FieldTag::AuxTextField:
                out.auxText = textUpToNul(value, valueLength);
                break;
            case FieldTag::MessageField:
                out.message = textUpToNul(value, valueLength);
                break;
            case FieldTag::ExtraTextField:
                break;  // read and discarded
        }
        pos += size;
    }
    return truncated ? ReplyResult::BadReply : ReplyResult::Ok;
}

void copyText(char (&field)[kRecordTextSize], std::string_view text) {
    const std::size_t length = std::min(text.size(), kRecordTextSize - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

void fillRecord(const GatheredFields& fields, DeviceRecord& record) {
    record.magic = kMagic;
    record.messageType = static_cast<std::uint8_t>(MessageType::DiscoveryReply);
    record.mac = fields.mac;
    record.ip = fields.ip;
    record.mask = fields.mask;
    record.gateway = fields.gateway;
    copyText(record.name, fields.name.value_or("(none)"));
    copyText(record.auxText, fields.auxText.value_or(""));
    record.modelCode = fields.modelCode < kModelCount ? fields.modelCode : 0;
    record.auxCode = fields.auxCode < 0x80 ? fields.auxCode : 0;
}

int verdictOf(const GatheredFields& fields, char* message) {
    switch (fields.status) {
        case 0x00:
            return ReplyResult::Ok;
        case 0xFF:
            if (fields.message && message) {
                const std::size_t length = std::min(fields.message->size(), kMessageBufferSize - 1);
                std::memcpy(message, fields.message->data(), length);
                message[length] = '\0';
            }
            return ReplyResult::Refused;
        default:
            return ReplyResult::BadReply;
    }
}

}  // namespace

int decodeReply(std::span<const std::uint8_t> packet, DeviceRecord& record, char* message) {
    packet = packet.first(std::min(packet.size(), kPacketBufferSize));
    PacketHeader header;
    if (!hasMagic(packet) || !readHeader(packet, header)) return ReplyResult::BadReply;

    const std::span<const std::uint8_t> received = packet.subspan(kHeaderSize);
    const bool truncated = header.payloadLength > received.size();
    GatheredFields fields;
    const int walk =
        walkFields(received.first(std::min<std::size_t>(header.payloadLength, received.size())),
                   truncated, fields);

    switch (static_cast<MessageType>(header.messageType)) {
        case MessageType::DiscoveryReply:
            fillRecord(fields, record);
            return walk;
        case MessageType::SetAddressReply:
        case MessageType::FollowUpReply:
            record.messageType = static_cast<std::uint8_t>(header.messageType);
            return verdictOf(fields, message);
        default:
            return ReplyResult::BadReply;
    }
}

int decodeReplyCode(std::span<const std::uint8_t> packet, char* message) {
    DeviceRecord scratch{};
    return decodeReply(packet, scratch, message);
}

}  // namespace zelk
