/*
 * Collects a reply's payload field by field and puts a header in front of it on request. The
 * setters return the writer, so calls can be chained, and fields lie in the packet in the order of
 * the calls. Nothing is checked for repeats or missing fields. Building the packet leaves the
 * writer unchanged, so more fields can be added afterwards.
 */
#include "protocol/reply_writer.h"

#include <algorithm>
#include <cstring>

namespace zelk {

ReplyWriter& ReplyWriter::mac(const MacAddress& mac) {
    return field(static_cast<std::uint8_t>(FieldTag::MacField), mac);
}

ReplyWriter& ReplyWriter::address(FieldTag tag, std::uint32_t networkOrder) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &networkOrder, 4);
    return field(static_cast<std::uint8_t>(tag), bytes);
}

ReplyWriter& ReplyWriter::text_(FieldTag tag, std::string_view text) {
    return field(static_cast<std::uint8_t>(tag),
                 {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

ReplyWriter& ReplyWriter::field(std::uint8_t tag, std::span<const std::uint8_t> value) {
    // Cut before the length byte is written, so that the byte and the value agree.
    value = value.first(std::min<std::size_t>(value.size(), 255));
    m_payload.push_back(tag);
    m_payload.push_back(static_cast<std::uint8_t>(value.size()));
    m_payload.insert(m_payload.end(), value.begin(), value.end());
    return *this;
}

// One value byte follows whatever lengthByte says.
ReplyWriter& ReplyWriter::byteField(std::uint8_t tag, std::uint8_t lengthByte, std::uint8_t value) {
    return raw({tag, lengthByte, value});
}

ReplyWriter& ReplyWriter::raw(std::span<const std::uint8_t> bytes) {
    m_payload.insert(m_payload.end(), bytes.begin(), bytes.end());
    return *this;
}

ReplyWriter& ReplyWriter::claimPayloadLength(std::uint16_t length) {
    m_claimedLength = length;
    return *this;
}

ReplyWriter& ReplyWriter::magic(const std::array<std::uint8_t, 4>& magic) {
    m_magic = magic;
    return *this;
}

std::vector<std::uint8_t> ReplyWriter::bytes() const {
    std::vector<std::uint8_t> packet(kHeaderSize);
    // A claimed length of 0 still counts as a claim; without one, the real size is used, capped at
    // what 16 bits hold.
    writeHeader(std::span<std::uint8_t, kHeaderSize>(packet.data(), kHeaderSize), m_type,
                m_claimedLength.value_or(
                    static_cast<std::uint16_t>(std::min<std::size_t>(m_payload.size(), 0xFFFF))));
    // Must come after writeHeader, which puts the standard magic there.
    std::copy(m_magic.begin(), m_magic.end(), packet.begin());
    packet.insert(packet.end(), m_payload.begin(), m_payload.end());
    return packet;
}

}  // namespace zelk
