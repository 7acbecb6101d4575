// Pseudo-random discovery replies, written field by field in a random order with fillers,
// extra texts and overridden earlier occurrences, must decode to exactly what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decoder_test_support.h"
#include "protocol/reply_decoder.h"
#include "protocol/reply_writer.h"

namespace zelk {
namespace {

using namespace zelk::test;

struct Generated {
    MacAddress mac;
    std::uint32_t ip, mask, gateway;
    std::uint8_t modelCode, auxCode;
    std::string name, auxText;
};

class Generator {
  public:
    explicit Generator(std::uint32_t seed) : m_random(seed) {}

    std::uint32_t number(std::uint32_t below) {
        return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(m_random);
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(number(256)); }

    // 0 to 255 bytes without a NUL, so the whole value is the text.
    std::string text() {
        std::string t(number(256), ' ');
        for (char& c : t) c = static_cast<char>(1 + number(255));
        return t;
    }

    Generated device() {
        Generated d;
        for (auto& b : d.mac) b = byte();
        d.ip = m_random();
        d.mask = m_random();
        d.gateway = m_random();
        d.modelCode = byte();
        d.auxCode = byte();
        d.name = text();
        d.auxText = text();
        return d;
    }

    std::mt19937& random() { return m_random; }

  private:
    std::mt19937 m_random;
};

// The fields of the device in a random order; some come twice, the first time with another
// value, and fillers and extra texts fall in between.
Bytes writeReply(const Generated& d, Generator& g) {
    using Step = std::function<void(ReplyWriter&, const Generated&)>;
    std::vector<Step> steps = {
        [](ReplyWriter& w, const Generated& v) { w.mac(v.mac); },
        [](ReplyWriter& w, const Generated& v) { w.ip(v.ip); },
        [](ReplyWriter& w, const Generated& v) { w.mask(v.mask); },
        [](ReplyWriter& w, const Generated& v) { w.gateway(v.gateway); },
        [](ReplyWriter& w, const Generated& v) { w.model(v.modelCode); },
        [](ReplyWriter& w, const Generated& v) { w.auxCode(v.auxCode); },
        [](ReplyWriter& w, const Generated& v) { w.name(v.name); },
        [](ReplyWriter& w, const Generated& v) { w.auxText(v.auxText); },
    };
    std::shuffle(steps.begin(), steps.end(), g.random());
    const Generated decoy = g.device();
    ReplyWriter w(MessageType::DiscoveryReply);
    for (const Step& step : steps) {
        if (g.number(4) == 0) step(w, decoy);
        for (std::uint32_t n = g.number(3); n > 0; --n) w.filler();
        if (g.number(8) == 0) w.extraText(g.text());
        step(w, d);
    }
    return w.bytes();
}

TEST(ReplyRoundTrip, GeneratedRepliesDecodeToWhatWasWritten) {
    Generator g(20240601);
    int rejected = 0;
    for (int i = 0; i < 3000; ++i) {
        const Generated d = g.device();
        const Bytes packet = writeReply(d, g);
        if (packet.size() > kPacketBufferSize) {
            ++rejected;  // too long to be received whole; not what this test is about
            continue;
        }
        DeviceRecord record = patternedRecord();
        ASSERT_EQ(decodeReply(packet, record, nullptr), ReplyResult::Ok) << i;
        ASSERT_TRUE(isValidRecord(record));
        ASSERT_EQ(record.messageType, 2);
        ASSERT_EQ(record.mac, d.mac) << i;
        ASSERT_EQ(record.ip, d.ip) << i;
        ASSERT_EQ(record.mask, d.mask) << i;
        ASSERT_EQ(record.gateway, d.gateway) << i;
        ASSERT_EQ(record.modelCode, d.modelCode <= 16 ? d.modelCode : 0) << i;
        ASSERT_EQ(record.auxCode, d.auxCode < 0x80 ? d.auxCode : 0) << i;
        ASSERT_EQ(std::string(record.name), d.name.substr(0, 254)) << i;
        ASSERT_EQ(std::string(record.auxText), d.auxText.substr(0, 254)) << i;
    }
    // The generator must mostly make packets that fit, or the test tests little.
    EXPECT_LT(rejected, 300);
}

}  // namespace
}  // namespace zelk
