// The simulated devices' behaviour without sockets: exact reply bytes, answers to address
// requests, when changes take effect, and what the log shows of each request.
#include "devsim/device_simulator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include "protocol/reply_decoder.h"

namespace zelk::devsim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A text that does not parse is reported with the text itself, but the test goes on with whatever
// value holds, so look for this failure first when later address checks fail too.
std::uint32_t ip(const char* text) {
    std::uint32_t value = 0;
    EXPECT_TRUE(parseIp(text, value)) << text;
    return value;
}

// Takes two digits per byte: "5A45" gives 5A, 45. Writing the condition as i + 1 < size() keeps an
// empty string from wrapping the unsigned size, and a last odd digit is dropped.
Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The device most tests start from: MAC ending in 01, address 127.1.0.1. The extra keys are
// applied second, so they win over these; {"ip", 0}, for example, takes the address away and
// leaves the mask and gateway.
DeviceConfig device(const nlohmann::json& extra = nlohmann::json::object()) {
    DeviceConfig d;
    applyDeviceJson({{"mac", "02:5A:00:00:00:01"},
                     {"ip", "127.1.0.1"},
                     {"mask", "255.0.0.0"},
                     {"gateway", "127.0.0.1"},
                     {"name", "Device 1"}},
                    d);
    // A caller that passes {} gets a null JSON value and not an empty object. It is skipped here
    // and means the plain device.
    if (!extra.is_null()) applyDeviceJson(extra, d);
    return d;
}

// With the default zeros for spacing and burst, a reply is delayed only by what its own device
// asks for, which lets most tests expect a delay of 0.
DeviceSimulator simulatorOf(std::vector<DeviceConfig> devices, int spacingMs = 0, int burstMs = 0) {
    RunConfig run;
    run.devices = std::move(devices);
    run.spacingMs = spacingMs;
    run.burstMs = burstMs;
    return DeviceSimulator(std::move(run));
}

// The address is held in network byte order as a little-endian machine reads it, so 127 is in the
// lowest byte. The port is a plain number.
const Endpoint kTool{0x0100007F, 40000};  // 127.0.0.1:40000
// Has to stay the MAC that device() sets, since the address requests below go to it unless told
// otherwise.
constexpr MacAddress kMac1 = {0x02, 0x5A, 0x00, 0x00, 0x00, 0x01};

// The buffer starts at full size for the writer and is then cut to the length it returns, here 14
// bytes: an 8-byte header and the target MAC. The other two request helpers work the same way.
Bytes discoveryRequest(const MacAddress& target = kAllDevicesMac) {
    Bytes bytes(kPacketBufferSize);
    bytes.resize(writeDiscoveryRequest(bytes, target));
    return bytes;
}

// Mask and gateway are fixed and differ from those of device(), so a test can tell whether a
// change brought them along. The payload is 12 bytes of addresses, 6 of MAC, a password length
// byte and the password.
Bytes setAddressRequest(const char* newIp, std::string_view password,
                        const MacAddress& mac = kMac1) {
    Bytes bytes(kPacketBufferSize);
    bytes.resize(writeSetAddressRequest(bytes, ip(newIp), ip("255.255.0.0"), ip("127.1.255.254"),
                                        mac, password));
    return bytes;
}

// Carries no addresses, only MAC and password: the device applies what an earlier
// SetAddressRequest left pending.
Bytes followUpRequest(std::string_view password, const MacAddress& mac = kMac1) {
    Bytes bytes(kPacketBufferSize);
    bytes.resize(writeFollowUpRequest(bytes, mac, password));
    return bytes;
}

// The reply of a device, with the decoder's reading of it.
struct Decoded {
    int result;
    DeviceRecord record;
};
Decoded decode(const Bytes& bytes) {
    Decoded d{0, {}};
    d.result = decodeReply(bytes, d.record, nullptr);
    return d;
}

TEST(DeviceSimulatorTest, DiscoveryReplyCarriesEveryFieldInOrder) {
    // Every field gets a value known here, because the whole reply is compared byte by byte.
    DeviceSimulator sim =
        simulatorOf({device({{"model", 16}, {"aux_code", 5}, {"aux_text", "B"}})});
    const HandleResult result = sim.handle(discoveryRequest(), kTool);
    ASSERT_EQ(result.sends.size(), 1u);
    // Each field is a tag, a length and the value. The order is not that of the tags: gateway (0B)
    // follows mask (03), and aux text (05) comes last. The payload adds up as 8 + 6 + 6 + 6 + 10 +
    // 3 + 3 + 3 = 45, or 0x2D.
    EXPECT_EQ(result.sends[0].bytes, fromHex("5A454C4B0002002D"      // header, payload 45
                                             "0106025A00000001"      // MAC
                                             "02047F010001"          // IP 127.1.0.1
                                             "0304FF000000"          // mask 255.0.0.0
                                             "0B047F000001"          // gateway 127.0.0.1
                                             "04084465766963652031"  // name "Device 1"
                                             "060110"                // model 16
                                             "070105"                // aux code 5
                                             "050142"));             // aux text "B"
    EXPECT_EQ(result.sends[0].to.port, 40000);
    EXPECT_EQ(result.sends[0].delayUs, 0);
    // The line names the number of devices that the request reached, then the length and all bytes
    // of the datagram: 14 is the 8-byte header plus the target MAC.
    EXPECT_EQ(result.logLine,
              "recv 127.0.0.1:40000 DiscoveryRequest mac=FF:FF:FF:FF:FF:FF devices=1 length=14 "
              "bytes=5A454C4B00010006FFFFFFFFFFFF");
}

TEST(DeviceSimulatorTest, DiscoveryIsAnsweredByTheDevicesItAddresses) {
    // All three devices share one IP address and differ in the MAC, which is what a discovery
    // request selects by.
    DeviceConfig second = device({{"mac", "02:5A:00:00:00:02"}});
    DeviceConfig mute = device({{"mac", "02:5A:00:00:00:03"}, {"answer_discovery", false}});
    DeviceSimulator sim = simulatorOf({device(), second, mute});

    // The request to all devices reaches three, but the mute one does not reply.
    EXPECT_EQ(sim.handle(discoveryRequest(), kTool).sends.size(), 2u);
    const HandleResult one = sim.handle(discoveryRequest(second.mac), kTool);
    ASSERT_EQ(one.sends.size(), 1u);
    EXPECT_EQ(decode(one.sends[0].bytes).record.mac, second.mac);
    // No device has this MAC. The check after it asks the mute device by its own MAC, which does
    // not make it answer either.
    EXPECT_TRUE(sim.handle(discoveryRequest({2, 0x5A, 9, 9, 9, 9}), kTool).sends.empty());
    EXPECT_TRUE(sim.handle(discoveryRequest(mute.mac), kTool).sends.empty());
}

TEST(DeviceSimulatorTest, RepliesAreTimedByDelaySpacingAndBurst) {
    std::vector<DeviceConfig> devices;
    for (int i = 0; i < 4; ++i) {
        // Only the last device has a delay of its own, so the last reply shows how that delay adds
        // to the spacing or the burst.
        devices.push_back(device({{"mac", "02:5A:00:00:00:0" + std::to_string(i + 1)},
                                  {"reply_delay_ms", i == 3 ? 50 : 0}}));
    }
    struct Case {
        int spacingMs, burstMs;
        // Configuration is in milliseconds, the delays of the sends in microseconds.
        std::array<std::int64_t, 4> expectedUs;
    };
    // Reply k waits k times the spacing, plus k quarters of the burst for four devices, plus its
    // own delay. With spacing 900 the last one waits 3 * 900 + 50 = 2750 ms. With burst 100 the
    // steps are 25 ms, so it waits 3 * 25 + 50 = 125 ms.
    for (const Case& c :
         {Case{0, 0, {0, 0, 0, 50'000}}, Case{900, 0, {0, 900'000, 1'800'000, 2'750'000}},
          Case{0, 100, {0, 25'000, 50'000, 125'000}}}) {
        DeviceSimulator sim = simulatorOf(devices, c.spacingMs, c.burstMs);
        const HandleResult result = sim.handle(discoveryRequest(), kTool);
        ASSERT_EQ(result.sends.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(result.sends[k].delayUs, c.expectedUs[k])
                << "spacing " << c.spacingMs << " burst " << c.burstMs << " reply " << k;
        }
    }
}

TEST(DeviceSimulatorTest, JitterStaysWithinItsBound) {
    DeviceSimulator sim = simulatorOf({device({{"jitter_ms", 20}})});
    // Jitter may differ from one request to the next, so a single reply would say little about the
    // bound. Both ends of the range, 0 and 20 ms, are allowed.
    for (int i = 0; i < 50; ++i) {
        const auto sends = sim.handle(discoveryRequest(), kTool).sends;
        ASSERT_EQ(sends.size(), 1u);
        EXPECT_GE(sends[0].delayUs, 0);
        EXPECT_LE(sends[0].delayUs, 20'000);
    }
}

TEST(DeviceSimulatorTest, DuplicatesAndJunkGoOutTogetherInOrder) {
    DeviceSimulator sim = simulatorOf(
        {device({{"duplicates", 1},
                 {"reply_delay_ms", 5},
                 {"junk_before", {"empty", "discovery-request"}},
                 {"junk_after",
                  {"wrong-magic", "unknown-type", "set-address-reply", "follow-up-reply"}}})});
    const HandleResult result = sim.handle(discoveryRequest(), kTool);
    // Two junk datagrams before, the reply, one duplicate, and four junk datagrams after.
    // "duplicates" counts the extra copies, not the total.
    ASSERT_EQ(result.sends.size(), 8u);
    const Bytes reply = sim.discoveryReply(sim.devices()[0]);
    // The device's reply delay holds for its junk and duplicates too. With equal delays, their
    // place in the list is what tells their order.
    for (const OutgoingDatagram& out : result.sends) EXPECT_EQ(out.delayUs, 5000);

    EXPECT_TRUE(result.sends[0].bytes.empty());
    // The junk is the same datagram that a tool sends to discover all devices.
    EXPECT_EQ(result.sends[1].bytes, discoveryRequest());
    EXPECT_EQ(result.sends[2].bytes, reply);
    EXPECT_EQ(result.sends[3].bytes, reply);
    EXPECT_EQ(result.sends[3].description, "DiscoveryReply device=02:5A:00:00:00:01 duplicate=1");

    // The two junk kinds below are the true reply with a small change: one letter of the magic in
    // the wrong case, or type 0x0102 in place of 0x0002. All other bytes have to stay equal.
    Bytes wrongMagic = reply;
    wrongMagic[3] = 'k';
    EXPECT_EQ(result.sends[4].bytes, wrongMagic);
    Bytes unknownType = reply;
    unknownType[4] = 0x01;
    unknownType[5] = 0x02;
    EXPECT_EQ(result.sends[5].bytes, unknownType);
    // A well-formed reply of the wrong kind: type 4, 11 bytes of payload, then the device's MAC
    // and status 00. The next one differs only in its type, 6.
    EXPECT_EQ(result.sends[6].bytes, fromHex("5A362D6550F0955BDDF91980F81FFE53B13755"));
    EXPECT_EQ(result.sends[7].bytes, fromHex("5A454C4B0006000B0106025A000000010A0100"));
    EXPECT_EQ(result.sends[7].description, "junk=follow-up-reply device=02:5A:00:00:00:01");
}

TEST(DeviceSimulatorTest, MalformedDiscoveryRepliesHaveExactlyTheAskedShape) {
    // Builds a new simulator for each set of keys, so the malformations do not mix. It returns the
    // bytes by value, as the simulator ends with the call.
    const auto replyOf = [](const nlohmann::json& extra) {
        DeviceSimulator sim = simulatorOf({device(extra)});
        return sim.discoveryReply(sim.devices()[0]);
    };
    // The reply of the plain device. Sizes and fields below are measured against it, so they do
    // not depend on the defaults for model and aux fields.
    const Bytes normal = replyOf({});

    // An undefined tag after the IP: the decoder stops there with the IP read.
    const Bytes undefinedTag = replyOf({{"undefined_tag_after", "ip"}});
    // The extra field is a tag and a zero length, without a value.
    EXPECT_EQ(undefinedTag.size(), normal.size() + 2);
    // The header takes 8 bytes, the MAC field 8 and the IP field 6, so the extra tag is at offset
    // 22. Its number, 12, follows the gateway's 11.
    EXPECT_EQ(undefinedTag[8 + 8 + 6], 12);
    EXPECT_EQ(undefinedTag[8 + 8 + 6 + 1], 0);
    const Decoded stopped = decode(undefinedTag);
    EXPECT_EQ(stopped.result, ReplyResult::BadReply);
    EXPECT_EQ(stopped.record.ip, ip("127.1.0.1"));
    // Mask and name come after the undefined tag, so they keep the values that the decoder gives
    // to fields it has not read.
    EXPECT_EQ(stopped.record.mask, 0u);
    EXPECT_STREQ(stopped.record.name, "(none)");

    // Repeated fields: the earlier copies come first, so the device's own values win.
    const Bytes repeated = replyOf({{"repeated_fields", {{"name", "Old"}, {"ip", "127.9.9.9"}}}});
    // Each copy adds its tag and length: 2 + 4 bytes for the IP, 2 + 3 for "Old".
    EXPECT_EQ(repeated.size(), normal.size() + 6 + 5);
    const Decoded last = decode(repeated);
    EXPECT_EQ(last.result, ReplyResult::Ok);
    EXPECT_EQ(last.record.ip, ip("127.1.0.1"));
    EXPECT_STREQ(last.record.name, "Device 1");

    // Names: NUL-embedded, and longer than a field can carry (cut to 255 bytes, no NUL).
    const Decoded nul = decode(replyOf({{"name", std::string("ab\0cd", 5)}}));
    // The length is given to std::string because the text would otherwise end at the NUL. All five
    // characters are configured, and the decoded name ends after "ab".
    EXPECT_STREQ(nul.record.name, "ab");
    const Bytes longName = replyOf({{"name", std::string(300, 'x')}});
    // The 8 bytes of "Device 1" give way to 255, the most that a one-byte length can state.
    EXPECT_EQ(longName.size(), normal.size() - 8 + 255);
    // The decoded text is one character shorter than the field: 254 of its 255 bytes.
    EXPECT_EQ(std::string(decode(longName).record.name), std::string(254, 'x'));

    // Padding beyond 1456 bytes: fillers after the fields, counted in the header.
    const Bytes padded = replyOf({{"pad_to", 2000}});
    ASSERT_EQ(padded.size(), 2000u);
    // pad_to sets the size of the whole datagram, while the header counts only what follows its 8
    // bytes: 2000 - 8 = 1992.
    EXPECT_EQ(padded[6] << 8 | padded[7], 1992);
    // The comparison starts behind the header, since the payload length in it has changed.
    EXPECT_TRUE(std::equal(normal.begin() + 8, normal.end(), padded.begin() + 8));
    EXPECT_TRUE(std::all_of(padded.begin() + static_cast<std::ptrdiff_t>(normal.size()),
                            padded.end(), [](std::uint8_t b) { return b == 0; }));
    // Here the fillers go between header and fields, so the fields have to be the last bytes of
    // the datagram.
    const Bytes padFirst = replyOf({{"pad_to", 1500}, {"pad_at_start", true}});
    ASSERT_EQ(padFirst.size(), 1500u);
    EXPECT_TRUE(std::equal(normal.begin() + 8, normal.end(),
                           padFirst.end() - static_cast<std::ptrdiff_t>(normal.size() - 8)));

    // A claimed payload length that overruns the datagram changes the header only.
    const Bytes overrun = replyOf({{"claim_payload_length", 500}});
    // No bytes are added or taken away, so only the claim is wrong and a receiver has to compare
    // it with the size it got.
    EXPECT_EQ(overrun.size(), normal.size());
    EXPECT_EQ(overrun[6] << 8 | overrun[7], 500);
    EXPECT_TRUE(std::equal(normal.begin() + 8, normal.end(), overrun.begin() + 8));

    // Magic, type and omitted fields.
    EXPECT_EQ(replyOf({{"magic", "ZELk"}})[3], 'k');
    // The type is written high byte first, as the shifts below read it back.
    const Bytes typed = replyOf({{"reply_type", 0x0102}});
    EXPECT_EQ(typed[4] << 8 | typed[5], 0x0102);
    // A reply may lack these fields and still decode as Ok; the record then holds "(none)" for the
    // name and 0 for the gateway.
    const Decoded bare = decode(replyOf({{"omit_fields", {"name", "aux_code", "gateway"}}}));
    EXPECT_EQ(bare.result, ReplyResult::Ok);
    EXPECT_STREQ(bare.record.name, "(none)");
    EXPECT_EQ(bare.record.gateway, 0u);
}

// One configured device and the answer it has to give. The config may use the key "answer", which
// the simulator does not know; the test turns it into the keys for both address requests.
struct AnswerCase {
    const char* name;
    nlohmann::json config;
    const char* password;
    const char* verdict;   // as the log says it
    const char* replyHex;  // empty: no reply at all
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// AnswerCase. Failures then show the case name and not a dump of the struct's bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

// The same answers hold for both address requests; only the reply type differs.
TEST_P(AnswerTest, SetAddressAndFollowUpAnswerAsConfigured) {
    const AnswerCase& c = GetParam();
    // GetParam() returns a const reference, so the key is rewritten in a copy.
    nlohmann::json config = c.config;
    // The empty configs are null JSON values, for which contains() returns false.
    if (config.contains("answer")) {
        // Copied first and erased afterwards, because the device reader refuses keys it does not
        // know.
        config["set_address"] = config["follow_up"] = config["answer"];
        config.erase("answer");
    }
    // Makes the accepted SetAddressRequest change the address by itself, which the last check
    // counts. On a null config this assignment also turns it into an object.
    config["apply_on"] = "set-address";
    DeviceSimulator sim = simulatorOf({device(config)});
    const HandleResult set = sim.handle(setAddressRequest("127.1.0.9", c.password), kTool);
    const HandleResult follow = sim.handle(followUpRequest(c.password), kTool);
    // The spaces on both sides make the whole word match, so "answer=status" could not pass for a
    // longer verdict.
    EXPECT_NE(set.logLine.find(std::string(" answer=") + c.verdict + " "), std::string::npos)
        << set.logLine;
    EXPECT_NE(follow.logLine.find(std::string(" answer=") + c.verdict + " "), std::string::npos)
        << follow.logLine;
    // The silent device still logs its verdict, which was checked above, but has no reply bytes to
    // compare.
    if (std::string(c.replyHex).empty()) {
        EXPECT_TRUE(set.sends.empty());
        EXPECT_TRUE(follow.sends.empty());
        return;
    }
    ASSERT_EQ(set.sends.size(), 1u);
    ASSERT_EQ(follow.sends.size(), 1u);
    // The table holds the reply to the SetAddressRequest. Byte 5 is the low byte of the type, 4
    // there, and the only one that differs in the reply to the follow-up.
    Bytes expected = fromHex(c.replyHex);
    EXPECT_EQ(set.sends[0].bytes, expected);
    expected[5] = 6;  // FollowUpReply
    EXPECT_EQ(follow.sends[0].bytes, expected);
    // Only an accepted request changes the address. A device that answers with a bad status or
    // none keeps its old one.
    EXPECT_EQ(set.changes.size(), std::string(c.verdict) == "accept" ? 1u : 0u);
}

// Each reply holds the MAC field and then the status field 0A 01: 00 for accepted, FF for refused,
// and 01 for a bad status unless "bad_status" names another. A refusal message follows as field
// 09; "Wrong password" has 14 (0E) characters, so the payload is 8 + 3 + 16 = 27 (1B). Without a
// status only the MAC is left, 8 bytes. An empty config accepts "qrnv", the password of a device
// that sets none.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTest,
    ::testing::Values(
        AnswerCase{
            "PasswordMatches", {}, "qrnv", "accept", "5A362D6550F0955BDDF91980F81FFE53B13755"},
        AnswerCase{"OwnPassword",
                   {{"password", "tern-42"}},
                   "tern-42",
                   "accept",
                   "5A362D6550F0955BDDF91980F81FFE53B13755"},
        AnswerCase{"EmptyPassword",
                   {{"password", ""}},
                   "",
                   "accept",
                   "5A362D6550F0955BDDF91980F81FFE53B13755"},
        AnswerCase{"WrongPasswordRefused",
                   {{"password", "tern-42"}},
                   "qrnv",
                   "refuse",
                   "5A454C4B0004000B0106025A000000010A01FF"},
        AnswerCase{"RefusedWithMessage",
                   {{"password", "x"}, {"refuse_message", "Wrong password"}},
                   "qrnv",
                   "refuse",
                   "5A454C4B0004001B0106025A000000010A01FF090E57726F6E672070617373776F7264"},
        AnswerCase{"AlwaysRefuses",
                   {{"answer", "refuse"}},
                   "qrnv",
                   "refuse",
                   "5A454C4B0004000B0106025A000000010A01FF"},
        AnswerCase{"AlwaysAccepts",
                   {{"answer", "accept"}},
                   "anything",
                   "accept",
                   "5A362D6550F0955BDDF91980F81FFE53B13755"},
        AnswerCase{"Silent", {{"answer", "silent"}}, "qrnv", "silent", ""},
        AnswerCase{"BadStatus",
                   {{"answer", "bad-status"}},
                   "qrnv",
                   "bad-status",
                   "5A454C4B0004000B0106025A000000010A0101"},
        AnswerCase{"OtherBadStatus",
                   {{"answer", "bad-status"}, {"bad_status", 0xFE}},
                   "qrnv",
                   "bad-status",
                   "5A454C4B0004000B0106025A000000010A01FE"},
        AnswerCase{"NoStatus",
                   {{"answer", "no-status"}},
                   "qrnv",
                   "no-status",
                   "5A454C4B000400080106025A00000001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceSimulatorTest, RefusalMessageReachesTheDecoder) {
    // No password is configured, so "nope" is refused for not being the default "qrnv".
    DeviceSimulator sim = simulatorOf({device({{"refuse_message", "Wrong password"}})});
    const HandleResult refused = sim.handle(setAddressRequest("127.1.0.9", "nope"), kTool);
    ASSERT_EQ(refused.sends.size(), 1u);
    char message[kMessageBufferSize] = "untouched";
    EXPECT_EQ(decodeReplyCode(refused.sends[0].bytes, message), ReplyResult::Refused);
    EXPECT_STREQ(message, "Wrong password");
}

TEST(DeviceSimulatorTest, DeviceWithAddressChangesOnItsAcceptedFollowUp) {
    DeviceSimulator sim = simulatorOf({device()});
    // The device has an address, so accepting the request only stores the new values. The reply
    // goes out, but the change list stays empty and the log says pending.
    HandleResult set = sim.handle(setAddressRequest("127.1.0.9", "qrnv"), kTool);
    EXPECT_TRUE(set.changes.empty());
    EXPECT_NE(set.logLine.find(" change=pending "), std::string::npos);
    EXPECT_EQ(sim.devices()[0].config.ip, ip("127.1.0.1"));

    // A refused follow-up leaves the old address and keeps the change waiting.
    EXPECT_TRUE(sim.handle(followUpRequest("wrong"), kTool).changes.empty());
    EXPECT_EQ(sim.devices()[0].config.ip, ip("127.1.0.1"));

    // The pending values survived the refusal above, so the right password applies them without
    // another SetAddressRequest.
    const HandleResult follow = sim.handle(followUpRequest("qrnv"), kTool);
    ASSERT_EQ(follow.changes.size(), 1u);
    EXPECT_EQ(follow.changes[0].oldIp, ip("127.1.0.1"));
    EXPECT_EQ(follow.changes[0].newIp, ip("127.1.0.9"));
    const DeviceConfig& now = sim.devices()[0].config;
    // Address, mask and gateway change together, all three as the earlier request gave them; the
    // follow-up carries none of them.
    EXPECT_EQ(now.ip, ip("127.1.0.9"));
    EXPECT_EQ(now.mask, ip("255.255.0.0"));
    EXPECT_EQ(now.gateway, ip("127.1.255.254"));

    // Discovery reports the new values from then on.
    const Decoded reply = decode(sim.handle(discoveryRequest(), kTool).sends.at(0).bytes);
    // Replies are built from the current configuration, so no other step is needed to make the
    // change visible.
    EXPECT_EQ(reply.record.ip, ip("127.1.0.9"));
    EXPECT_EQ(reply.record.mask, ip("255.255.0.0"));
    EXPECT_EQ(reply.record.gateway, ip("127.1.255.254"));
    // A second follow-up has nothing left to apply.
    EXPECT_TRUE(sim.handle(followUpRequest("qrnv"), kTool).changes.empty());
}

TEST(DeviceSimulatorTest, DeviceWithoutAddressChangesOnItsSetAddressRequest) {
    // Two ways to an immediate change: the first device has no address, the second has one but is
    // told to apply on the SetAddressRequest.
    DeviceSimulator sim = simulatorOf(
        {device({{"ip", 0}}), device({{"mac", "02:5A:00:00:00:02"}, {"apply_on", "set-address"}})});
    const HandleResult first = sim.handle(setAddressRequest("127.1.0.9", "qrnv"), kTool);
    ASSERT_EQ(first.changes.size(), 1u);
    EXPECT_EQ(first.changes[0].oldIp, 0u);
    // No follow-up has been sent at this point.
    EXPECT_EQ(sim.devices()[0].config.ip, ip("127.1.0.9"));

    const HandleResult second =
        sim.handle(setAddressRequest("127.1.0.8", "qrnv", {2, 0x5A, 0, 0, 0, 2}), kTool);
    ASSERT_EQ(second.changes.size(), 1u);
    EXPECT_EQ(sim.devices()[1].config.ip, ip("127.1.0.8"));
}

TEST(DeviceSimulatorTest, ApplyOnNeverAcceptsAndKeepsTheOldAddress) {
    // The setting is tried on both kinds of device, as one without an address would otherwise
    // change on the first request and one with an address on the follow-up.
    DeviceSimulator sim = simulatorOf(
        {device({{"ip", 0}, {"apply_on", "never"}}),
         device({{"mac", "02:5A:00:00:00:02"}, {"ip", "127.1.0.2"}, {"apply_on", "never"}})});
    const HandleResult set = sim.handle(setAddressRequest("127.1.0.9", "qrnv"), kTool);
    // The client is told that its request was accepted; only the log shows that nothing will
    // change.
    EXPECT_NE(set.logLine.find(" answer=accept change=ignored "), std::string::npos) << set.logLine;
    ASSERT_EQ(set.sends.size(), 1u);
    EXPECT_TRUE(set.changes.empty());
    EXPECT_EQ(sim.devices()[0].config.ip, 0u);

    const MacAddress second{2, 0x5A, 0, 0, 0, 2};
    EXPECT_TRUE(sim.handle(setAddressRequest("127.1.0.8", "qrnv", second), kTool).changes.empty());
    // The follow-up is answered as well, and still no change comes of it.
    const HandleResult follow = sim.handle(followUpRequest("qrnv", second), kTool);
    ASSERT_EQ(follow.sends.size(), 1u);
    EXPECT_TRUE(follow.changes.empty());
    EXPECT_EQ(sim.devices()[1].config.ip, ip("127.1.0.2"));
}

TEST(DeviceSimulatorTest, LateRepliesCarryTheirDelay) {
    DeviceSimulator sim =
        simulatorOf({device({{"set_address_delay_ms", 12000}, {"follow_up_delay_ms", 30}})});
    // handle() returns the delay with the datagram and does not wait for it, so 12 seconds cost
    // the test no time. Each kind of request has a delay of its own.
    EXPECT_EQ(sim.handle(setAddressRequest("127.1.0.9", "qrnv"), kTool).sends.at(0).delayUs,
              12'000'000);
    EXPECT_EQ(sim.handle(followUpRequest("qrnv"), kTool).sends.at(0).delayUs, 30'000);
}

TEST(DeviceSimulatorTest, LogShowsEveryByteButThePassword) {
    // The device's password and the expected one differ, so each request below matches one and
    // misses the other. Only the device's password decides the answer.
    DeviceSimulator sim =
        simulatorOf({device({{"password", "s3cr"}, {"expect_password", "qrnv"}})});
    const std::string set = sim.handle(setAddressRequest("127.1.0.9", "qrnv"), kTool).logLine;
    // The password's length byte, 04, stays readable, and each of its four bytes becomes two
    // asterisks, one per hex digit. The length of 31 is the 8-byte header plus a payload of 0x17 =
    // 23.
    EXPECT_EQ(set,
              "recv 127.0.0.1:40000 SetAddressRequest mac=02:5A:00:00:00:01 ip=127.1.0.9 "
              "mask=255.255.0.0 gw=127.1.255.254 password-length=4 password-match=no "
              "password-expected=yes answer=refuse length=31 "
              "bytes=5A454C4B000300177F010009FFFF00007F01FFFE025A0000000104********");
    const std::string follow = sim.handle(followUpRequest("s3cr"), kTool).logLine;
    EXPECT_EQ(follow,
              "recv 127.0.0.1:40000 FollowUpRequest mac=02:5A:00:00:00:01 password-length=4 "
              "password-match=yes password-expected=no answer=accept length=19 "
              "bytes=5A454C4B0005000B025A0000000104********");

    // A length byte that claims more than was sent: everything from the password on is masked.
    Bytes broken = followUpRequest("s3cr");
    // Offset 14 is the password's length byte, behind 8 bytes of header and 6 of MAC. It now
    // claims 200 (C8) where four bytes follow, so the mask cannot rely on the stated length.
    broken[14] = 200;
    const std::string overrun = sim.handle(broken, kTool).logLine;
    EXPECT_NE(overrun.find("malformed reason=password-overrun"), std::string::npos);
    EXPECT_NE(overrun.find("bytes=5A454C4B0005000B025A00000001C8********"), std::string::npos)
        << overrun;
    // So does a header that claims more payload than the datagram holds.
    Bytes claims = setAddressRequest("127.1.0.9", "s3cr");
    // Byte 7 is the low byte of the payload length: it claims 240 where 23 bytes follow. The
    // request is rejected before its fields are reported, yet the password still has to be found
    // and masked.
    claims[7] = 0xF0;
    const std::string claimed = sim.handle(claims, kTool).logLine;
    EXPECT_NE(claimed.find("SetAddressRequest malformed reason=overrun"), std::string::npos);
    EXPECT_NE(claimed.find("04********"), std::string::npos) << claimed;
    // Both passwords are searched for in all four lines, as hex and as plain text, so neither the
    // byte dump nor another part of a line may show them.
    for (const std::string& line : {set, follow, overrun, claimed}) {
        EXPECT_EQ(line.find("73336372"), std::string::npos);  // "s3cr" in hex
        EXPECT_EQ(line.find("71726E76"), std::string::npos);  // "qrnv" in hex
        EXPECT_EQ(line.find("s3cr"), std::string::npos);
        EXPECT_EQ(line.find("qrnv"), std::string::npos);
    }
}

TEST(DeviceSimulatorTest, MalformedAndStrayDatagramsGetNoAnswer) {
    DeviceSimulator sim = simulatorOf({device()});
    struct Case {
        Bytes datagram;
        const char* logged;
    };
    // Claims one byte more than the 6 that follow the header.
    Bytes overrun = discoveryRequest();
    overrun[7] = 7;
    // The datagram is long enough, but its header admits only 5 bytes, too few for a MAC.
    Bytes shortPayload = discoveryRequest();
    shortPayload[7] = 5;
    // With an empty password the payload is 12 + 6 + 1 = 19 bytes. Claiming 18 cuts off the
    // password's length byte.
    Bytes shortSet = setAddressRequest("127.1.0.9", "");
    shortSet[7] = 18;
    Bytes lowerMagic = discoveryRequest();
    lowerMagic[0] = 'z';
    // A well-formed datagram of a known type that devices send and do not answer. Otherwise
    // simulators that hear each other could reply to replies.
    Bytes reply = sim.discoveryReply(sim.devices()[0]);
    // The fragments also show how far the reading gets: 7 bytes are too short even for the header,
    // a wrong magic ends it before the type is named, and a later error is logged with the type.
    // An unknown type is ignored and not called malformed. The last two requests are valid but
    // name a MAC that no device has.
    const std::vector<Case> cases = {
        {{}, "recv 127.0.0.1:40000 malformed reason=short length=0 bytes="},
        {fromHex("5A454C4B000100"), "malformed reason=short length=7"},
        {lowerMagic, "malformed reason=magic length=14"},
        {overrun, "DiscoveryRequest malformed reason=overrun payload-length=7"},
        {shortPayload, "DiscoveryRequest malformed reason=short-payload"},
        {shortSet, "SetAddressRequest malformed reason=short-payload"},
        {fromHex("5A454C4B01020000"), "type=0x0102 ignored length=8"},
        {reply, "DiscoveryReply ignored"},
        {setAddressRequest("127.1.0.9", "qrnv", {2, 0x5A, 1, 2, 3, 4}), "device=unknown"},
        {followUpRequest("qrnv", {2, 0x5A, 1, 2, 3, 4}), "device=unknown"},
    };
    // One simulator takes all the cases, so a case must not leave anything behind that would
    // change the answer to the next.
    for (const Case& c : cases) {
        const HandleResult result = sim.handle(c.datagram, kTool);
        EXPECT_TRUE(result.sends.empty()) << c.logged;
        EXPECT_TRUE(result.changes.empty()) << c.logged;
        EXPECT_NE(result.logLine.find(c.logged), std::string::npos) << result.logLine;
    }
}

}  // namespace
}  // namespace zelk::devsim
