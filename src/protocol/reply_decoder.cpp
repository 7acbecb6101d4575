#include "protocol/reply_decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk {
namespace {

// A text value as it lies in the packet; data is null while its field has not been seen.
struct TextRef {
    const char* data = nullptr;
    std::size_t length = 0;

    explicit operator bool() const { return data != nullptr; }
};

// What the walk over a reply's fields gathered, with the defaults of absent fields.
struct GatheredFields {
    // A reply without a MAC field, or with a shorter value, leaves the missing bytes zero.
    MacAddress mac{};
    bool macSeen = false;
    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    std::uint8_t modelCode = 0;
    std::uint8_t auxCode = 0xFF;
    std::uint8_t status = 0xFE;  // stands for a missing status field
    TextRef name;
    TextRef auxText;
    TextRef message;
};

TextRef textUpToNul(const std::uint8_t* value, std::size_t length) {
    const auto* begin = reinterpret_cast<const char*>(value);
    const void* nul = std::memchr(begin, '\0', length);
    return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : length};
}

// Walks the payload; returns Ok when it ran to its end, BadReply when it met an undefined
// tag or a field that would run past the bytes it was given. Such a field is not taken:
// the walk stops before it, so the position and the remaining count never disagree and
// nothing past the received bytes is read.
int walkFields(const std::uint8_t* payload, std::size_t size, GatheredFields& out) {
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t remaining = size - pos;
        const std::uint8_t* field = payload + pos;
        switch (field[0]) {
            case static_cast<std::uint8_t>(FieldTag::Filler):
                pos += 1;
                break;
            // The 4-byte fields are always 6 bytes long; their length byte is not consulted.
            case static_cast<std::uint8_t>(FieldTag::IpField):
                if (remaining < 6) return ReplyResult::BadReply;
                std::memcpy(&out.ip, field + 2, 4);
                pos += 6;
                break;
            case static_cast<std::uint8_t>(FieldTag::MaskField):
                if (remaining < 6) return ReplyResult::BadReply;
                std::memcpy(&out.mask, field + 2, 4);
                pos += 6;
                break;
            case static_cast<std::uint8_t>(FieldTag::GatewayField):
                if (remaining < 6) return ReplyResult::BadReply;
                std::memcpy(&out.gateway, field + 2, 4);
                pos += 6;
                break;
            // The one-byte fields are stepped over by 3 whatever their length byte says,
            // like the 4-byte fields; the value is the byte after the length byte.
            case static_cast<std::uint8_t>(FieldTag::ModelField):
                if (remaining < 3) return ReplyResult::BadReply;
                out.modelCode = field[2];
                pos += 3;
                break;
            case static_cast<std::uint8_t>(FieldTag::AuxCodeField):
                if (remaining < 3) return ReplyResult::BadReply;
                out.auxCode = field[2];
                pos += 3;
                break;
            case static_cast<std::uint8_t>(FieldTag::StatusField):
                if (remaining < 3) return ReplyResult::BadReply;
                out.status = field[2];
                pos += 3;
                break;
            // MAC and text fields: tag, length byte L, L bytes of value.
            case static_cast<std::uint8_t>(FieldTag::MacField):
            case static_cast<std::uint8_t>(FieldTag::NameField):
            case static_cast<std::uint8_t>(FieldTag::AuxTextField):
            case static_cast<std::uint8_t>(FieldTag::ExtraTextField):
            case static_cast<std::uint8_t>(FieldTag::MessageField): {
                if (remaining < 2) return ReplyResult::BadReply;
                const std::size_t length = field[1];
                if (2 + length > remaining) return ReplyResult::BadReply;
                const std::uint8_t* value = field + 2;
                switch (static_cast<FieldTag>(field[0])) {
                    case FieldTag::MacField:
                        out.mac = {};
                        out.macSeen = true;
                        std::memcpy(out.mac.data(), value, std::min(length, out.mac.size()));
                        break;
                    case FieldTag::NameField:
                        out.name = textUpToNul(value, length);
                        break;
                    case FieldTag::AuxTextField:
                        out.auxText = textUpToNul(value, length);
                        break;
                    case FieldTag::MessageField:
                        out.message = textUpToNul(value, length);
                        break;
                    default:  // the extra text is read and discarded
                        break;
                }
                pos += 2 + length;
                break;
            }
            default:  // an undefined tag ends the walk; the fields behind it are not read
                return ReplyResult::BadReply;
        }
    }
    return ReplyResult::Ok;
}

// Compilers turn a memset of this size into a string instruction whose start-up cost is
// as large as the rest of a decode; sixteen plain vector stores are a fraction of it.
void clearText(char (&field)[kRecordTextSize]) {
#if defined(__SSE2__)
    // Unrolled by hand: a loop would be turned back into the memset.
    [&]<std::size_t... at>(std::index_sequence<at...>) {
        (_mm_storeu_si128(reinterpret_cast<__m128i*>(field + at * 16), _mm_setzero_si128()), ...);
    }
    (std::make_index_sequence<kRecordTextSize / 16>{});
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + kRecordTextSize - 16), _mm_setzero_si128());
#else
    std::memset(field, 0, kRecordTextSize);
#endif
}

// The rest of the field is zeroed, so that no byte of an earlier content (a longer name
// behind the NUL, say) travels on in the copies the list and the main window make.
void copyText(char (&field)[kRecordTextSize], TextRef text, const char* absent) {
    if (!text) text = {absent, std::strlen(absent)};
    const std::size_t length = std::min(text.length, kRecordTextSize - 1);
    clearText(field);
    std::memcpy(field, text.data, length);
}

void fillRecord(const GatheredFields& fields, DeviceRecord& record) {
    record.magic = kMagic;
    record.messageType = static_cast<std::uint8_t>(MessageType::DiscoveryReply);
    record.mac = fields.mac;
    record.ip = fields.ip;
    record.mask = fields.mask;
    record.gateway = fields.gateway;
    copyText(record.name, fields.name, "(none)");
    copyText(record.auxText, fields.auxText, "");
    record.modelCode = fields.modelCode < kModelCount ? fields.modelCode : 0;
    record.auxCode = fields.auxCode < 0x80 ? fields.auxCode : 0;
    record.conflictingReply = 0;
}

int verdictOf(const GatheredFields& fields, char* message) {
    switch (fields.status) {
        case 0x00:
            return ReplyResult::Ok;
        case 0xFF:
            if (fields.message && message) {
                const std::size_t length = std::min(fields.message.length, kMessageBufferSize - 1);
                std::memcpy(message, fields.message.data, length);
                message[length] = '\0';
            }
            return ReplyResult::Refused;
        default:
            return ReplyResult::BadReply;
    }
}

// The header and the fields of a packet; false when it is none of the protocol's. The walk
// stops at the bytes received: a payload length that claims more is a bad reply whose
// fields are read as far as they came.
bool readPacket(std::span<const std::uint8_t>& packet, PacketHeader& header, GatheredFields& fields,
                int& walk) {
    packet = packet.first(std::min(packet.size(), kPacketBufferSize));
    // A packet too short for its header has no type to act on: it is left alone like one
    // with the wrong magic.
    if (!hasMagic(packet) || !readHeader(packet, header)) return false;
    const std::size_t received = packet.size() - kHeaderSize;
    const bool truncated = header.payloadLength > received;
    walk = walkFields(packet.data() + kHeaderSize,
                      truncated ? received : std::size_t{header.payloadLength}, fields);
    if (truncated) walk = ReplyResult::BadReply;
    return true;
}

}  // namespace

int decodeReply(std::span<const std::uint8_t> packet, DeviceRecord& record, char* message) {
    PacketHeader header;
    GatheredFields fields;
    int walk = ReplyResult::BadReply;
    if (!readPacket(packet, header, fields, walk)) return ReplyResult::BadReply;

    switch (header.messageType) {
        case static_cast<std::uint16_t>(MessageType::DiscoveryReply):
            fillRecord(fields, record);
            return walk;
        case static_cast<std::uint16_t>(MessageType::SetAddressReply):
        case static_cast<std::uint16_t>(MessageType::FollowUpReply):
            record.messageType = static_cast<std::uint8_t>(header.messageType);
            return verdictOf(fields, message);
        default:
            return ReplyResult::BadReply;
    }
}

int decodeReplyCode(std::span<const std::uint8_t> packet, char* message) {
    DeviceRecord scratch;  // written by the decoder, never read
    return decodeReply(packet, scratch, message);
}

bool readReplyAddressee(std::span<const std::uint8_t> packet, ReplyAddressee& out) {
    PacketHeader header;
    GatheredFields fields;
    int walk = ReplyResult::BadReply;
    if (!readPacket(packet, header, fields, walk)) return false;
    out.messageType = header.messageType;
    out.hasMac = fields.macSeen;
    out.mac = fields.mac;
    return true;
}

}  // namespace zelk
