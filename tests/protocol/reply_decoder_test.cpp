/*
 * Checks how reply packets are decoded into a result code, a device record and a message text. A
 * discovery reply fills the record from its tagged fields; the two verdict replies give a result
 * from their status and may copy the device's message; any other packet leaves both outputs as
 * they were. Each of these groups has a table of packets, built with ReplyWriter, and a
 * parameterised test. Records and message buffers are filled with a pattern before the decode, so
 * that a byte written or left out by mistake is seen.
 */
#include "protocol/reply_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoder_test_support.h"
#include "protocol/reply_writer.h"

namespace zelk {
namespace {

using namespace zelk::test;

const MacAddress kMac = {0x02, 0x00, 0x00, 0x01, 0x02, 0x03};

ReplyWriter discovery() {
    return ReplyWriter(MessageType::DiscoveryReply);
}

// Drops the last n bytes but leaves the header's payload length as it was, so the packet claims
// more than it holds. n must not exceed the packet's size, or the subtraction wraps around. An
// eight-letter name field takes 10 bytes, so cutting 9 leaves just its tag.
Bytes cutBy(Bytes packet, std::size_t n) {
    packet.resize(packet.size() - n);
    return packet;
}

// What a decoded discovery reply holds; the defaults are those of a reply with no fields.
struct Expected {
    // The result is kept beside the fields because a bad reply still has its earlier fields
    // checked.
    int m_result = ReplyResult::Ok;
    MacAddress m_mac{};
    std::uint32_t m_ip = 0;
    std::uint32_t m_mask = 0;
    std::uint32_t m_gateway = 0;
    std::uint8_t m_modelCode = 0;
    std::uint8_t m_auxCode = 0;
    // A reply without a name field yields this text, while a name field of length 0 yields an
    // empty name; the cases keep the two apart.
    std::string m_name = "(none)";
    std::string m_auxText;

    // Each setter assigns and then returns the object, so a row lists only what differs from an
    // empty reply. The chain starts at a temporary, which is copied into the row before it goes
    // away.
    Expected& result(int v) { return m_result = v, *this; }
    Expected& mac(const MacAddress& v) { return m_mac = v, *this; }
    Expected& ip(std::uint32_t v) { return m_ip = v, *this; }
    Expected& mask(std::uint32_t v) { return m_mask = v, *this; }
    Expected& gateway(std::uint32_t v) { return m_gateway = v, *this; }
    Expected& modelCode(std::uint8_t v) { return m_modelCode = v, *this; }
    Expected& auxCode(std::uint8_t v) { return m_auxCode = v, *this; }
    Expected& name(std::string v) { return m_name = std::move(v), *this; }
    Expected& auxText(std::string v) { return m_auxText = std::move(v), *this; }
};

struct DiscoveryCase {
    // Also used as the test's name, so it holds letters and digits only.
    const char* name;
    Bytes packet;
    Expected expected;
};

// claimed is the payload length put into the header, whatever the packet really holds. 1448 makes
// the payload end exactly at the buffer's end and decodes without error. 0x1000, or 4096, claims
// more than can be there, so the result is a bad reply, though the early name is kept.
Bytes oversizedReply(std::uint16_t claimed) {
    // A name early, fillers up to the end of the buffer, then a name and an undefined tag
    // that only a decoder reading past 1456 bytes would see.
    ReplyWriter w = discovery();
    w.name("early");
    // The header's 8 bytes and the name field's 7 (tag, length, five letters) leave 1441 one-byte
    // fillers up to byte 1456, so the late name starts at the first byte past the buffer.
    for (std::size_t i = kHeaderSize + 7; i < kPacketBufferSize; ++i) w.filler();
    w.name("late").raw({0xEE});
    return w.claimPayloadLength(claimed).bytes();
}

// Where a payload length is claimed, it is chosen against the field sizes. A model field takes 3
// bytes and an address 6, so together they end at 9 and a claim of 7 cuts the address. A model and
// a six-letter name end at 11, so a claim of 6 cuts the name. A claim of 3 ends right behind the
// model: the undefined tag that follows is not seen and the reply is good. In each cut case the
// fields before the cut are still expected in the record.
std::vector<DiscoveryCase> discoveryCases() {
    // 255 is the longest text a one-byte length can announce.
    const std::string long255 = repeated('n', 255);
    // A record text keeps at most 254 characters, since its NUL needs a place too.
    const std::string long254 = repeated('n', 254);
    return {
        {"EmptyPayload", discovery().bytes(), Expected()},
        {"AllFields",
         discovery()
             .mac(kMac)
             .ip(netIp("192.168.1.10"))
             .mask(netIp("255.255.255.0"))
             .gateway(netIp("192.168.1.1"))
             .name("Hall A")
             .auxText("rev 3")
             .model(9)
             .auxCode(0x22)
             .bytes(),
         Expected()
             .mac(kMac)
             .ip(netIp("192.168.1.10"))
             .mask(netIp("255.255.255.0"))
             .gateway(netIp("192.168.1.1"))
             .modelCode(9)
             .auxCode(0x22)
             .name("Hall A")
             .auxText("rev 3")},
        {"FieldsInAnyOrderWithFillers",
         discovery()
             .filler()
             .model(2)
             .filler()
             .filler()
             .gateway(netIp("10.0.0.1"))
             .name("x")
             .mac(kMac)
             .ip(netIp("10.0.0.7"))
             .filler()
             .bytes(),
         Expected()
             .mac(kMac)
             .ip(netIp("10.0.0.7"))
             .gateway(netIp("10.0.0.1"))
             .modelCode(2)
             .name("x")},
        // Texts
        {"Name255BytesNoNulKeeps254", discovery().name(long255).bytes(), Expected().name(long254)},
        {"Name254BytesKeptWhole", discovery().name(long254).bytes(), Expected().name(long254)},
        {"AuxText255BytesNoNulKeeps254", discovery().auxText(long255).bytes(),
         Expected().auxText(long254)},
        {"NameUpToItsFirstNul", discovery().name(std::string("ab\0cd", 5)).bytes(),
         Expected().name("ab")},
        {"NameStartingWithNulIsEmpty", discovery().name(std::string("\0cd", 3)).bytes(),
         Expected().name("")},
        {"AuxTextUpToItsFirstNul", discovery().auxText(std::string("a\0\0b", 4)).bytes(),
         Expected().auxText("a")},
        {"EmptyNameFieldIsEmptyNotNone", discovery().name("").bytes(), Expected().name("")},
        {"SecondNameCounts", discovery().name("first").ip(netIp("1.2.3.4")).name("second").bytes(),
         Expected().ip(netIp("1.2.3.4")).name("second")},
        {"EmptySecondNameCounts", discovery().name("first").name("").bytes(), Expected().name("")},
        {"ExtraTextAndMessageDiscarded",
         discovery().extraText("extra").message("msg").status(0xFF).name("n").bytes(),
         Expected().name("n")},
        // One-byte fields
        {"ModelCode16Kept", discovery().model(16).bytes(), Expected().modelCode(16)},
        {"ModelCode17IsZero", discovery().model(17).bytes(), Expected().modelCode(0)},
        {"ModelCode255IsZero", discovery().model(255).bytes(), Expected().modelCode(0)},
        {"AuxCode7FKept", discovery().auxCode(0x7F).bytes(), Expected().auxCode(0x7F)},
        {"AuxCode80IsZero", discovery().auxCode(0x80).bytes(), Expected().auxCode(0)},
        {"AuxCodeFFIsZero", discovery().auxCode(0xFF).bytes(), Expected().auxCode(0)},
        {"LastModelCodeCounts", discovery().model(3).model(17).model(5).bytes(),
         Expected().modelCode(5)},
        // Whatever their length byte says, one-byte fields take the byte after it and are
        // stepped over by 3, so the field behind them is still read.
        {"OneByteFieldLengthByte0",
         discovery().byteField(6, 0, 4).byteField(7, 0, 9).name("after").bytes(),
         Expected().modelCode(4).auxCode(9).name("after")},
        {"OneByteFieldLengthByte2",
         discovery().byteField(6, 2, 4).byteField(7, 2, 9).name("after").bytes(),
         Expected().modelCode(4).auxCode(9).name("after")},
        {"OneByteFieldLengthByte255",
         discovery().byteField(6, 255, 4).byteField(7, 255, 9).name("after").bytes(),
         Expected().modelCode(4).auxCode(9).name("after")},
        // 4-byte fields are always 6 bytes long, their length byte unread.
        {"AddressLengthByteNotConsulted",
         discovery()
             .raw({2, 0, 10, 0, 0, 1})
             .raw({3, 255, 255, 255, 0, 0})
             .raw({11, 9, 10, 0, 0, 254})
             .name("after")
             .bytes(),
         Expected()
             .ip(netIp("10.0.0.1"))
             .mask(netIp("255.255.0.0"))
             .gateway(netIp("10.0.0.254"))
             .name("after")},
        // MAC values of other lengths: the missing bytes are zero, and a longer value gives
        // its first six and is stepped over whole.
        {"NoMacFieldIsZero", discovery().name("n").bytes(), Expected().name("n")},
        {"MacLength0", discovery().field(1, Bytes{}).name("after").bytes(),
         Expected().name("after")},
        {"MacLength3", discovery().field(1, Bytes{0xAA, 0xBB, 0xCC}).name("after").bytes(),
         Expected().mac(MacAddress{0xAA, 0xBB, 0xCC, 0, 0, 0}).name("after")},
        {"MacLength6", discovery().field(1, Bytes{1, 2, 3, 4, 5, 6}).bytes(),
         Expected().mac(MacAddress{1, 2, 3, 4, 5, 6})},
        {"MacLength10",
         discovery().field(1, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).name("after").bytes(),
         Expected().mac(MacAddress{1, 2, 3, 4, 5, 6}).name("after")},
        {"ShorterSecondMacReplacesAllSix",
         discovery().mac(kMac).field(1, Bytes{0xAA, 0xBB}).bytes(),
         Expected().mac(MacAddress{0xAA, 0xBB, 0, 0, 0, 0})},
        // Undefined tags end the walk; what came before stays.
        {"Tag12EndsWalk", discovery().ip(netIp("10.1.2.3")).raw({12}).name("never").bytes(),
         Expected().result(ReplyResult::BadReply).ip(netIp("10.1.2.3"))},
        {"Tag80EndsWalk", discovery().name("kept").raw({0x80, 1, 5}).model(5).bytes(),
         Expected().result(ReplyResult::BadReply).name("kept")},
        {"TagFFEndsWalk", discovery().raw({0xFF}).bytes(),
         Expected().result(ReplyResult::BadReply)},
        // Lengths that run past the bytes received or the payload: the field is not taken.
        {"PayloadLengthOverrunsDatagram",
         discovery().ip(netIp("10.0.0.9")).claimPayloadLength(20).bytes(),
         Expected().result(ReplyResult::BadReply).ip(netIp("10.0.0.9"))},
        {"PayloadLengthFFFF", discovery().model(3).claimPayloadLength(0xFFFF).bytes(),
         Expected().result(ReplyResult::BadReply).modelCode(3)},
        {"NameCutInHalf", cutBy(discovery().model(1).name("abcdefgh").bytes(), 4),
         Expected().result(ReplyResult::BadReply).modelCode(1)},
        {"NameCutAfterItsTag", cutBy(discovery().model(1).name("abcdefgh").bytes(), 9),
         Expected().result(ReplyResult::BadReply).modelCode(1)},
        {"AddressCutInHalf", cutBy(discovery().ip(netIp("10.0.0.9")).bytes(), 2),
         Expected().result(ReplyResult::BadReply)},
        {"OneByteFieldCut", cutBy(discovery().model(5).bytes(), 1),
         Expected().result(ReplyResult::BadReply)},
        {"FieldRunsPastPayloadLength",
         discovery().model(2).name("abcdef").claimPayloadLength(6).bytes(),
         Expected().result(ReplyResult::BadReply).modelCode(2)},
        {"AddressRunsPastPayloadLength",
         discovery().model(2).ip(netIp("10.0.0.9")).claimPayloadLength(7).bytes(),
         Expected().result(ReplyResult::BadReply).modelCode(2)},
        {"BytesBehindPayloadLengthIgnored",
         discovery().model(2).raw({0xEE}).name("never").claimPayloadLength(3).bytes(),
         Expected().modelCode(2)},
        // A longer datagram is read as its first 1456 bytes, whatever its header claims.
        {"OversizedDatagramPayloadEndsAtBuffer",
         oversizedReply(static_cast<std::uint16_t>(kPacketBufferSize - kHeaderSize)),
         Expected().name("early")},
        {"OversizedDatagramClaimingMore", oversizedReply(0x1000),
         Expected().result(ReplyResult::BadReply).name("early")},
    };
}

// Each discovery packet runs through both tests below, once for the record's contents and once for
// the calls without a message buffer.
class DiscoveryDecode : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryDecode, FillsTheRecord) {
    const DiscoveryCase& c = GetParam();
    const Expected& e = c.expected;
    // Starting from a pattern and not from zeros shows whether the decoder itself sets the fields
    // that the packet lacks.
    DeviceRecord record = patternedRecord();
    char message[kMessageBufferSize];
    std::memset(message, kMessagePattern, sizeof message);

    // The result alone does not tell whether the record is usable: the checks below hold for bad
    // replies too, where fields read before the fault stay and the others have their defaults.
    EXPECT_EQ(decodeReply(c.packet, record, message), e.m_result);

    EXPECT_EQ(record.magic, kMagic);
    // 2 is the discovery reply's type, stored as a single byte in the record.
    EXPECT_EQ(record.messageType, 2);
    EXPECT_EQ(record.mac, e.m_mac);
    EXPECT_EQ(record.ip, e.m_ip);
    // Expected masks and addresses are in network byte order, as netIp gives them, and are
    // compared without conversion.
    EXPECT_EQ(record.mask, e.m_mask);
    EXPECT_EQ(record.gateway, e.m_gateway);
    EXPECT_EQ(record.modelCode, e.m_modelCode);
    EXPECT_EQ(record.auxCode, e.m_auxCode);
    EXPECT_EQ(std::string(record.name), e.m_name);
    EXPECT_EQ(std::string(record.auxText), e.m_auxText);
    // Nothing of the earlier content survives behind the texts' NULs.
    EXPECT_TRUE(isPatterned(record.name + e.m_name.size(), kRecordTextSize - e.m_name.size(), 0));
    // The range starts at the NUL itself: for "rev 3" it runs from index 5 to the end of the
    // array, so a missing terminator fails as well.
    EXPECT_TRUE(
        isPatterned(record.auxText + e.m_auxText.size(), kRecordTextSize - e.m_auxText.size(), 0));
    // A discovery reply never writes a message, not even one it carries.
    EXPECT_TRUE(isPatterned(message, sizeof message, kMessagePattern));
}

TEST_P(DiscoveryDecode, GivesTheSameResultWithoutMessageBuffer) {
    const DiscoveryCase& c = GetParam();
    // Both records start from the same pattern because they are compared as raw memory below; a
    // byte the decoder does not touch is then equal in both.
    DeviceRecord withBuffer = patternedRecord();
    DeviceRecord withoutBuffer = patternedRecord();
    char message[kMessageBufferSize];
    EXPECT_EQ(decodeReply(c.packet, withBuffer, message),
              decodeReply(c.packet, withoutBuffer, nullptr));
    EXPECT_EQ(std::memcmp(&withBuffer, &withoutBuffer, sizeof withBuffer), 0);
    // The variant that takes no record must come to the same result, including for packets that
    // break off half way.
    EXPECT_EQ(decodeReplyCode(c.packet, nullptr), c.expected.m_result);
}

INSTANTIATE_TEST_SUITE_P(Replies, DiscoveryDecode, testing::ValuesIn(discoveryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Packets that must leave both the record and the message buffer exactly as they were.
struct UntouchedCase {
    const char* name;
    // Each of these is expected to give BadReply, so the case needs no result of its own.
    Bytes packet;
};

// Turns a request writer into a packet. The writer gets a full-size buffer and returns the length
// used, to which the buffer is then cut; a writer that refused would return 0 and leave an empty
// packet.
Bytes request(std::size_t (*write)(std::span<std::uint8_t>)) {
    Bytes buffer(kPacketBufferSize);
    buffer.resize(write(buffer));
    return buffer;
}

std::vector<UntouchedCase> untouchedCases() {
    // On its own this header is a complete, good reply, as the EmptyPayload case shows, so its
    // prefixes are refused for their length alone.
    const Bytes header = discovery().bytes();
    std::vector<UntouchedCase> cases;
    // One name for each length below the header's size, so the array has to grow if the header
    // does. The cases keep the pointers after this function returns, which string literals allow.
    static const char* const shortNames[] = {"Bytes0", "Bytes1", "Bytes2", "Bytes3",
                                             "Bytes4", "Bytes5", "Bytes6", "Bytes7"};
    for (std::size_t n = 0; n < kHeaderSize; ++n)
        cases.push_back({shortNames[n], Bytes(header.begin(), header.begin() + n)});
    // Adds fields that would leave traces in the record, and a refusal with a text that would
    // leave one in the message buffer. With a valid payload in place, only the magic or the type
    // can be the reason for refusing the packet.
    const auto full = [](ReplyWriter w) {
        return w.mac(kMac).ip(netIp("10.0.0.1")).name("n").status(0xFF).message("m").bytes();
    };
    // The types 0x0102, 0x0200 and 0x0402 each contain a byte that is a reply type by itself, so
    // the decoder has to compare all 16 bits. Magic that differs only in a letter's case is
    // refused for a discovery reply and for a refusal alike.
    std::vector<UntouchedCase> more = {
        {"MagicOneByteOff", full(discovery().magic({'Z', 'E', 'L', 'L'}))},
        {"MagicLowerCaseLetter", full(discovery().magic({'Z', 'E', 'L', 'k'}))},
        {"MagicFirstLetterLowerCase", full(discovery().magic({'z', 'E', 'L', 'K'}))},
        {"MagicWrongOnRefusal", ReplyWriter(MessageType::SetAddressReply)
                                    .magic({'Z', 'E', 'L', 'k'})
                                    .status(0xFF)
                                    .message("m")
                                    .bytes()},
        {"Type0x0102", full(ReplyWriter(0x0102))},
        {"Type0x0200", full(ReplyWriter(0x0200))},
        {"Type0x0402", full(ReplyWriter(0x0402))},
        {"Type0", full(ReplyWriter(0))},
        {"Type7", full(ReplyWriter(7))},
        {"TypeFFFF", full(ReplyWriter(0xFFFF))},
        {"TypeDiscoveryRequest", full(ReplyWriter(MessageType::DiscoveryRequest))},
        {"TypeSetAddressRequest", full(ReplyWriter(MessageType::SetAddressRequest))},
        {"TypeFollowUpRequest", full(ReplyWriter(MessageType::FollowUpRequest))},
        // Our own requests come back to us through the multicast loopback.
        {"OwnDiscoveryRequest", request([](std::span<std::uint8_t> b) {
             // The lambda supplies the writer's other arguments and captures nothing, so it
             // converts to the plain function pointer that request takes.
             return writeDiscoveryRequest(b, kAllDevicesMac);
         })},
        {"OwnSetAddressRequest", request([](std::span<std::uint8_t> b) {
             // The addresses 1, 2 and 3 are arbitrary, since the packet must be turned away by its
             // type before any field is read.
             return writeSetAddressRequest(b, 1, 2, 3, kMac, "secret");
         })},
        {"OwnFollowUpRequest", request([](std::span<std::uint8_t> b) {
             return writeFollowUpRequest(b, kMac, "secret");
         })},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

class UntouchedDecode : public testing::TestWithParam<UntouchedCase> {};

// Both outputs are compared over their full size, so a packet must be recognised as a reply before
// anything is stored, the default name and the message type included.
TEST_P(UntouchedDecode, LeavesRecordAndMessageAlone) {
    DeviceRecord record = patternedRecord();
    char message[kMessageBufferSize];
    std::memset(message, kMessagePattern, sizeof message);
    EXPECT_EQ(decodeReply(GetParam().packet, record, message), ReplyResult::BadReply);
    EXPECT_TRUE(isPatterned(&record, sizeof record, kRecordPattern));
    EXPECT_TRUE(isPatterned(message, sizeof message, kMessagePattern));
}

INSTANTIATE_TEST_SUITE_P(Packets, UntouchedDecode, testing::ValuesIn(untouchedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies of types 4 and 6: the status alone decides; on refusal the device's message is
// copied when one came.
struct VerdictCase {
    const char* name;
    // Takes the type as a parameter, so that one row serves both the set-address reply and the
    // follow-up reply.
    std::function<Bytes(MessageType)> packet;
    // 0 for a status of 0, 4 for a status of 0xFF, and 3, the value of BadReply, for any other
    // status or none.
    int result;
    // An empty string differs from nullopt: a refusal with an empty message writes a NUL to the
    // buffer, one with no message writes nothing.
    std::optional<std::string> message;  // nullopt: the buffer is untouched
};

// A fault in the packet does not override a status that was read before it: status 0 followed by
// an undefined tag is still 0, while the same tag in front of the status gives 3, because the walk
// ends there. Of several statuses the last one counts, so 0xFF, a message and then 0 is a success
// and the message is not copied. In the last row the payload length of 1 covers just the filler,
// so the status behind it is not read.
std::vector<VerdictCase> verdictCases() {
    using T = MessageType;
    // Unlike a name, a message of 255 characters is kept whole, so the message buffer needs room
    // for 256 bytes with the NUL.
    const std::string long255 = repeated('m', 255);
    return {
        {"Status0", [](T t) { return ReplyWriter(t).status(0).bytes(); }, 0, {}},
        {"Status0WithMessage",
         [](T t) { return ReplyWriter(t).status(0).message("ignored").bytes(); },
         0,
         {}},
        {"RefusedWith12ByteMessage",
         [](T t) { return ReplyWriter(t).status(0xFF).message("Bad password").bytes(); }, 4,
         "Bad password"},
        {"MessageBeforeStatus",
         [](T t) { return ReplyWriter(t).message("Locked").filler().status(0xFF).bytes(); }, 4,
         "Locked"},
        {"Refused255ByteMessageKeptWhole",
         [long255](T t) { return ReplyWriter(t).status(0xFF).message(long255).bytes(); }, 4,
         long255},
        {"RefusedMessageUpToNul",
         [](T t) { return ReplyWriter(t).status(0xFF).message(std::string("ab\0cd", 5)).bytes(); },
         4, "ab"},
        {"RefusedEmptyMessage", [](T t) { return ReplyWriter(t).status(0xFF).message("").bytes(); },
         4, ""},
        {"SecondMessageCounts",
         [](T t) { return ReplyWriter(t).message("one").status(0xFF).message("two").bytes(); }, 4,
         "two"},
        {"RefusedNoMessage", [](T t) { return ReplyWriter(t).status(0xFF).bytes(); }, 4, {}},
        {"Status1", [](T t) { return ReplyWriter(t).status(1).message("m").bytes(); }, 3, {}},
        {"StatusFE", [](T t) { return ReplyWriter(t).status(0xFE).message("m").bytes(); }, 3, {}},
        {"NoStatus", [](T t) { return ReplyWriter(t).message("m").name("n").bytes(); }, 3, {}},
        {"EmptyPayload", [](T t) { return ReplyWriter(t).bytes(); }, 3, {}},
        {"LastStatusCounts",
         [](T t) { return ReplyWriter(t).status(0xFF).message("m").status(0).bytes(); },
         0,
         {}},
        {"StatusLengthByte0",
         [](T t) { return ReplyWriter(t).byteField(10, 0, 0xFF).bytes(); },
         4,
         {}},
        {"StatusLengthByte255StepsBy3",
         [](T t) { return ReplyWriter(t).byteField(10, 255, 0xFF).message("m").bytes(); }, 4, "m"},
        {"Status0ThenUndefinedTag",
         [](T t) { return ReplyWriter(t).status(0).raw({12}).status(0xFF).bytes(); },
         0,
         {}},
        {"UndefinedTagBeforeStatus",
         [](T t) { return ReplyWriter(t).raw({12}).status(0).bytes(); },
         3,
         {}},
        {"MessageAfterUndefinedTagNotRead",
         [](T t) { return ReplyWriter(t).status(0xFF).raw({0x40}).message("m").bytes(); },
         4,
         {}},
        {"StatusBeforeTruncatedField",
         [](T t) { return cutBy(ReplyWriter(t).status(0).message("abcdef").bytes(), 3); },
         0,
         {}},
        {"RefusedMessageCutInHalf",
         [](T t) { return cutBy(ReplyWriter(t).status(0xFF).message("abcdef").bytes(), 3); },
         4,
         {}},
        {"StatusCutInHalf", [](T t) { return cutBy(ReplyWriter(t).status(0).bytes(), 1); }, 3, {}},
        {"StatusBehindPayloadLength",
         [](T t) { return ReplyWriter(t).filler().status(0).claimPayloadLength(1).bytes(); },
         3,
         {}},
    };
}

class VerdictDecode : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictDecode, GivesTheStatusResultAndMessage) {
    const VerdictCase& c = GetParam();
    // The same fields must give the same outcome under both types; the record and the message
    // buffer start afresh for each.
    for (MessageType type : {MessageType::SetAddressReply, MessageType::FollowUpReply}) {
        // Puts the type's number into a failure's output, since the test's name tells only the
        // row.
        SCOPED_TRACE(static_cast<int>(type));
        const Bytes packet = c.packet(type);
        DeviceRecord record = patternedRecord();
        char message[kMessageBufferSize];
        std::memset(message, kMessagePattern, sizeof message);

        EXPECT_EQ(decodeReply(packet, record, message), c.result);

        // Only the message type of the record changes.
        EXPECT_EQ(record.messageType, static_cast<std::uint8_t>(type));
        // Puts the pattern back over the one byte that may change, so that a single comparison
        // covers the whole record.
        record.messageType = kRecordPattern;
        EXPECT_TRUE(isPatterned(&record, sizeof record, kRecordPattern));
        if (c.message) {
            EXPECT_EQ(std::string(message), *c.message);
            // Counts the NUL: "Bad password" uses 12 + 1 = 13 bytes, and everything from index 13
            // on must still hold the pattern.
            const std::size_t used = c.message->size() + 1;
            EXPECT_TRUE(isPatterned(message + used, sizeof message - used, kMessagePattern));
        } else {
            // Covers successes, undecided replies and refusals that carried no readable message.
            EXPECT_TRUE(isPatterned(message, sizeof message, kMessagePattern));
        }

        // Zeroed, so it is a valid empty string even if nothing is copied; here only the text is
        // compared, not the bytes behind it.
        char viaCode[kMessageBufferSize] = {};
        EXPECT_EQ(decodeReplyCode(packet, viaCode), c.result);
        if (c.message) {
            EXPECT_EQ(std::string(viaCode), *c.message);
        }
        // Passing no buffer loses the text but must not change the result.
        EXPECT_EQ(decodeReplyCode(packet, nullptr), c.result);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, VerdictDecode, testing::ValuesIn(verdictCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Header only, for every type: the empty discovery reply is complete, the verdicts lack
// their status, everything else is no reply of ours.
TEST(DecodeHeaderOnly, ResultByType) {
    // Goes from 0 to 8, one past the highest type of the 0 to 7 used above, and so takes in
    // requests, replies and undefined numbers.
    for (int type = 0; type <= 8; ++type) {
        const Bytes packet = ReplyWriter(static_cast<std::uint16_t>(type)).bytes();
        DeviceRecord record = patternedRecord();
        // The two numbers are Ok and BadReply; with no payload, the verdict types 4 and 6 have no
        // status to go by.
        EXPECT_EQ(decodeReply(packet, record, nullptr), type == 2 ? 0 : 3) << type;
        // A result of 3 does not mean an untouched record: types 4 and 6 still store their type.
        // For the other types the pattern 0xA5 remains, which lies outside 0 to 8 and cannot be
        // mistaken for one of them.
        EXPECT_EQ(record.messageType, (type == 2 || type == 4 || type == 6) ? type : kRecordPattern)
            << type;
    }
}

// Runs of fillers of every length around a word's size, before a field, at the payload's
// end and cut by a payload length that ends inside them: the field behind a run is read,
// nothing past the payload is.
TEST(DecodeFillerRuns, AreSteppedOverWhateverTheirLength) {
    // Up to 20 fillers cover runs shorter than, equal to and longer than two 8-byte words.
    for (std::size_t run = 1; run <= 20; ++run) {
        SCOPED_TRACE(run);
        // The name stands between two equal runs: the first must be stepped over exactly for the
        // name to be found, and the second must end with the payload without causing an error.
        ReplyWriter before = discovery();
        for (std::size_t i = 0; i < run; ++i) before.filler();
        before.name("kestrel");
        for (std::size_t i = 0; i < run; ++i) before.filler();
        DeviceRecord record{};
        EXPECT_EQ(decodeReply(before.bytes(), record, nullptr), ReplyResult::Ok);
        EXPECT_STREQ(record.name, "kestrel");

        // The payload ends inside the run; the name behind it lies beyond and is not read.
        ReplyWriter cut = discovery();
        for (std::size_t i = 0; i < run; ++i) cut.filler();
        // Keeps the larger half of the run: 1 of 1, 4 of 7, 10 of 20. At least one filler is
        // therefore inside the payload, and the name's tag lies outside it.
        cut.name("beyond").claimPayloadLength(static_cast<std::uint16_t>(run - run / 2));
        // Clears the name left by the first decode, so the check below sees only what the second
        // one stored.
        record = DeviceRecord{};
        EXPECT_EQ(decodeReply(cut.bytes(), record, nullptr), ReplyResult::Ok);
        // The default name shows that the field behind the payload was not taken, and the Ok above
        // that ending among fillers is no fault.
        EXPECT_STREQ(record.name, "(none)");
    }
}

}  // namespace
}  // namespace zelk
