/*
 * Checks, byte for byte, the writers of the discovery, set-address and follow-up requests, and the
 * reading and writing of the packet header. A request starts with the four magic bytes, a 16-bit
 * type and a 16-bit payload length, both big-endian, and the payload follows. Each case pairs a
 * writer call with the packet it must produce, and two parameterised tests run every case: one
 * with a full-size buffer, one with a buffer a single byte too short.
 */
#include "protocol/packet_format.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zelk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The left side is taken by value, so the copy is extended and returned and the rows can chain
// their parts.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes the characters without a closing NUL, so "ZELK" gives exactly four bytes.
Bytes ascii(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

const MacAddress kDeviceMac = {0x02, 0x00, 0x00, 0x01, 0x02, 0x03};
// inet_addr returns network byte order, so the bytes in memory are already those on the wire: C0
// A8 01 0A.
const std::uint32_t kIp = inet_addr("192.168.1.10");
const std::uint32_t kMask = inet_addr("255.255.255.0");
const std::uint32_t kGateway = inet_addr("192.168.1.1");

// 300 characters, more than a one-byte length can count. The letters change along the text, so
// keeping the wrong 255 of them would show.
const std::string kLongPassword = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>('A' + i % 26);
    return text;
}();

struct RequestCase {
    const char* name;
    // Fills the buffer it is given and returns the packet's length, or 0 when the packet does not
    // fit.
    std::function<std::size_t(std::span<std::uint8_t>)> write;
    Bytes expected;
};

std::vector<RequestCase> requestCases() {
    // Address, mask and gateway take 12 bytes. With the MAC's 6 and the password's length byte, a
    // set-address payload is 19 bytes plus the password: 0x13 when empty, 0x17 with four
    // characters, 0x0112 with 255. A follow-up has no addresses, so it is 7 bytes plus the
    // password: 7, 0x0B and 0x0106.
    const Bytes addresses = {0xC0, 0xA8, 0x01, 0x0A, 0xFF, 0xFF,
                             0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01};
    const Bytes mac(kDeviceMac.begin(), kDeviceMac.end());
    const Bytes cut = ascii(std::string_view(kLongPassword).substr(0, 255));
    return {
        {"Discovery", [](auto b) { return writeDiscoveryRequest(b, kAllDevicesMac); },
         ascii("ZELK") + Bytes{0, 1, 0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"SetAddressEmptyPassword",
         [](auto b) { return writeSetAddressRequest(b, kIp, kMask, kGateway, kDeviceMac, ""); },
         ascii("ZELK") + Bytes{0, 3, 0, 0x13} + addresses + mac + Bytes{0}},
        {"SetAddressFourBytePassword",
         [](auto b) { return writeSetAddressRequest(b, kIp, kMask, kGateway, kDeviceMac, "pw12"); },
         ascii("ZELK") + Bytes{0, 3, 0, 0x17} + addresses + mac + Bytes{4} + ascii("pw12")},
        {"SetAddress255BytePasswordKept",
         [cut](auto b) {
             // 255 characters are the longest password that is kept whole.
             return writeSetAddressRequest(b, kIp, kMask, kGateway, kDeviceMac,
                                           std::string(cut.begin(), cut.end()));
         },
         ascii("ZELK") + Bytes{0, 3, 0x01, 0x12} + addresses + mac + Bytes{0xFF} + cut},
        {"SetAddressLongPasswordCutTo255",
         [](auto b) {
             // The 300 characters must give the same packet as their first 255, with no error
             // reported.
             return writeSetAddressRequest(b, kIp, kMask, kGateway, kDeviceMac, kLongPassword);
         },
         ascii("ZELK") + Bytes{0, 3, 0x01, 0x12} + addresses + mac + Bytes{0xFF} + cut},
        {"FollowUpEmptyPassword", [](auto b) { return writeFollowUpRequest(b, kDeviceMac, ""); },
         ascii("ZELK") + Bytes{0, 5, 0, 7} + mac + Bytes{0}},
        {"FollowUpFourBytePassword",
         [](auto b) { return writeFollowUpRequest(b, kDeviceMac, "pw12"); },
         ascii("ZELK") + Bytes{0, 5, 0, 0x0B} + mac + Bytes{4} + ascii("pw12")},
        {"FollowUpLongPasswordCutTo255",
         [](auto b) { return writeFollowUpRequest(b, kDeviceMac, kLongPassword); },
         ascii("ZELK") + Bytes{0, 5, 0x01, 0x06} + mac + Bytes{0xFF} + cut},
        {"PasswordWithNulSentWhole",
         [](auto b) { return writeFollowUpRequest(b, kDeviceMac, std::string_view("a\0b", 3)); },
         ascii("ZELK") + Bytes{0, 5, 0, 0x0A} + mac + Bytes{3, 'a', 0, 'b'}},
    };
}

class RequestBytes : public testing::TestWithParam<RequestCase> {};

// The request is laid out from the buffer's first byte, its length is returned, and not a
// byte behind it is written.
TEST_P(RequestBytes, AreExactlyTheWireLayout) {
    const RequestCase& c = GetParam();
    // Filled with a pattern, so that a write behind the packet is noticed.
    Bytes buffer(kPacketBufferSize, 0xA5);
    const std::size_t length = c.write(buffer);
    // Asserted because the returned length is used as an offset into the buffer below.
    ASSERT_EQ(length, c.expected.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), c.expected);
    EXPECT_EQ(Bytes(buffer.begin() + length, buffer.end()),
              Bytes(kPacketBufferSize - length, 0xA5));
}

// A buffer one byte too short gets nothing at all.
TEST_P(RequestBytes, RefuseABufferTooSmall) {
    const RequestCase& c = GetParam();
    // The largest size that must still be refused; the pattern shows that the check comes before
    // the first write.
    Bytes buffer(c.expected.size() - 1, 0xA5);
    EXPECT_EQ(c.write(buffer), 0u);
    EXPECT_EQ(buffer, Bytes(c.expected.size() - 1, 0xA5));
}

// The case names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Requests, RequestBytes, testing::ValuesIn(requestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PacketHeader, SixteenBitFieldsAreBigEndian) {
    // The two bytes of each field differ, so a swap would show: 01 02 is 0x0102 and not 0x0201.
    const Bytes packet = ascii("ZELK") + Bytes{0x01, 0x02, 0xFF, 0xFE};
    PacketHeader header;
    ASSERT_TRUE(readHeader(packet, header));
    EXPECT_EQ(header.magic, kMagic);
    EXPECT_EQ(header.messageType, 0x0102);
    EXPECT_EQ(header.payloadLength, 0xFFFE);

    Bytes written(kHeaderSize);
    // The span's size is part of its type, so the vector behind it must have kHeaderSize bytes.
    writeHeader(std::span<std::uint8_t, kHeaderSize>(written.data(), kHeaderSize), 0x0102, 0xFFFE);
    EXPECT_EQ(written, packet);

    // Seven bytes are one short of a header.
    EXPECT_FALSE(readHeader(std::span(packet).first(7), header));
}

TEST(PacketHeader, MagicIsComparedByteForByte) {
    EXPECT_TRUE(hasMagic(ascii("ZELK")));
    // The last two are shorter than the magic and must be refused without being read beyond their
    // end.
    for (const char* other : {"ZELk", "zELK", "ZELL", "XELK", "ZEL", ""})
        EXPECT_FALSE(hasMagic(ascii(other))) << other;
}

}  // namespace
}  // namespace zelk
