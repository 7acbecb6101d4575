#include "protocol/reply_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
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

// How a field lies in the payload, by its tag, and where its value goes.
struct FieldShape {
    enum class Kind : std::uint8_t {
        Undefined,  // ends the walk; the fields behind it are not read
        Filler,     // the tag alone
        // Tag, length byte, 4-byte value: always 6 bytes long, the length byte not consulted.
        Address,
        // Tag, length byte, value byte: stepped over by 3 whatever the length byte says, like
        // the 4-byte fields.
        Byte,
        Counted,  // tag, length byte L, L bytes of value (MAC and texts)
    };
    Kind kind = Kind::Undefined;
    std::uint32_t GatheredFields::*address = nullptr;
    std::uint8_t GatheredFields::*byte = nullptr;
    TextRef GatheredFields::*text = nullptr;  // null for the MAC and the extra text
};

constexpr std::array<FieldShape, 256> fieldShapes() {
    using Kind = FieldShape::Kind;
    std::array<FieldShape, 256> shapes{};
    const auto at = [&shapes](FieldTag tag) -> FieldShape& {
        return shapes[static_cast<std::uint8_t>(tag)];
    };
    at(FieldTag::Filler) = {Kind::Filler};
    at(FieldTag::IpField) = {Kind::Address, &GatheredFields::ip};
    at(FieldTag::MaskField) = {Kind::Address, &GatheredFields::mask};
    at(FieldTag::GatewayField) = {Kind::Address, &GatheredFields::gateway};
    at(FieldTag::ModelField) = {Kind::Byte, nullptr, &GatheredFields::modelCode};
    at(FieldTag::AuxCodeField) = {Kind::Byte, nullptr, &GatheredFields::auxCode};
    at(FieldTag::StatusField) = {Kind::Byte, nullptr, &GatheredFields::status};
    at(FieldTag::MacField) = {Kind::Counted};
    at(FieldTag::NameField) = {Kind::Counted, nullptr, nullptr, &GatheredFields::name};
    at(FieldTag::AuxTextField) = {Kind::Counted, nullptr, nullptr, &GatheredFields::auxText};
    at(FieldTag::ExtraTextField) = {Kind::Counted};  // read and discarded
    at(FieldTag::MessageField) = {Kind::Counted, nullptr, nullptr, &GatheredFields::message};
    return shapes;
}
constexpr std::array<FieldShape, 256> kFieldShapes = fieldShapes();

// How many filler bytes start at field (at least the first). Devices pad their replies with
// hundreds of them: read a word at a time they cost a few steps, not a field's walk each.
std::size_t fillerRun(const std::uint8_t* field, std::size_t remaining) {
    static_assert(static_cast<std::uint8_t>(FieldTag::Filler) == 0, "a word of fillers is 0");
    std::size_t run = 1;
    for (std::uint64_t word; run + 8 <= remaining; run += 8) {
        std::memcpy(&word, field + run, 8);
        if (word != 0) break;
    }
    while (run < remaining && field[run] == static_cast<std::uint8_t>(FieldTag::Filler)) ++run;
    return run;
}

// The length of the field at field (remaining bytes left from there), its value taken into
// out; 0 when the field is undefined or would run past the bytes given.
std::size_t takeField(const std::uint8_t* field, std::size_t remaining, GatheredFields& out) {
    const FieldShape& shape = kFieldShapes[field[0]];
    switch (shape.kind) {
        case FieldShape::Kind::Filler:
            return fillerRun(field, remaining);
        case FieldShape::Kind::Address:
            if (remaining < 6) return 0;
            std::memcpy(&(out.*shape.address), field + 2, 4);
            return 6;
        case FieldShape::Kind::Byte:
            if (remaining < 3) return 0;
            out.*shape.byte = field[2];
            return 3;
        case FieldShape::Kind::Counted: {
            if (remaining < 2) return 0;
            const std::size_t length = field[1];
            if (2 + length > remaining) return 0;
            if (shape.text) {
                out.*shape.text = textUpToNul(field + 2, length);
            } else if (field[0] == static_cast<std::uint8_t>(FieldTag::MacField)) {
                out.mac = {};
                out.macSeen = true;
                std::memcpy(out.mac.data(), field + 2, std::min(length, out.mac.size()));
            }
            return 2 + length;
        }
        case FieldShape::Kind::Undefined:
            break;
    }
    return 0;
}

// Walks the payload; returns Ok when it ran to its end, BadReply when it met an undefined
// tag or a field that would run past the bytes it was given. Such a field is not taken:
// the walk stops before it, so the position and the remaining count never disagree and
// nothing past the received bytes is read.
int walkFields(const std::uint8_t* payload, std::size_t size, GatheredFields& out) {
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t length = takeField(payload + pos, size - pos, out);
        if (length == 0) return ReplyResult::BadReply;
        pos += length;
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
void copyText(char (&field)[kRecordTextSize], TextRef text, std::string_view absent) {
    if (!text) text = {absent.data(), absent.size()};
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
