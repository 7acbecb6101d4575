// A host that forges answers races the simulated devices: a forged acceptance never passes
// for success, and a forged discovery reply never replaces the device it names.
#include <gtest/gtest.h>

#include "engine_netns_fixture.h"
#include "protocol/reply_decoder.h"
#include "support/hostile_responder.h"
#include "support/raw_sockets.h"

namespace zelk::test {
namespace {

using Forgery = HostileResponder::Forgery;

class ForgedAnswers : public EngineOverSockets {
  protected:
    const AddressSettings m_settings{netIp("127.1.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                     testMac(1)};
    char m_message[kMessageBufferSize] = "";
};

// The device refuses and the forger accepts the same request. The two answers contradict each
// other, and the result must be Conflict whichever arrives first.
TEST_F(ForgedAnswers, AForgedAcceptanceRacingARefusingDeviceIsAConflict) {
    struct Case {
        const char* what;
        Forgery forgery;
        const char* from;
    };
    const Case cases[] = {
        {"with the MAC, from another address", Forgery::AcceptWithMac, "127.66.6.6"},
        {"without the MAC, from another address", Forgery::AcceptWithoutMac, "127.66.6.6"},
        {"with the MAC, from the device's own sender", Forgery::AcceptWithMac, "127.0.0.1"},
    };
    json config = device(1, "127.1.0.1", "locked");
    config["password"] = "tern-42";  // refuses the default password that is sent
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {config}}}));
    startWorker();
    for (const Case& c : cases) {
        HostileResponder forger({ipv4(c.from), c.forgery, testMac(1)});
        ASSERT_TRUE(forger.start()) << c.what;
        AnswerConflict conflict;
        EXPECT_EQ(assignAddress(m_settings, nullptr, m_message, 1, nullptr, &conflict),
                  ReplyResult::Conflict)
            << c.what;
        EXPECT_GE(forger.sent(), 1) << c.what;
        // The order of the two answers depends on the race, so the forger's address is looked for
        // in both senders together.
        const std::string senders = dottedIp(conflict.first) + " " + dottedIp(conflict.second);
        EXPECT_NE(senders.find(c.from), std::string::npos) << c.what << ": " << senders;
    }
    // The device kept its address: nothing was taken for success.
    EXPECT_NE(m_sim.deviceState("02:5A:00:00:00:01").value_or("").find("ip=127.1.0.1"),
              std::string::npos);
}

// Here both answers are acceptances, yet they come from two senders. Agreement between them is not
// enough for success.
TEST_F(ForgedAnswers, AForgedAcceptanceBesideAnAcceptingDeviceIsAConflictToo) {
    json config = device(1, "127.1.0.1", "open");
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {config}}}));
    startWorker();
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::AcceptWithMac, testMac(1)});
    ASSERT_TRUE(forger.start());
    AnswerConflict conflict;
    EXPECT_EQ(assignAddress(m_settings, nullptr, m_message, 0, nullptr, &conflict),
              ReplyResult::Conflict);
}

TEST_F(ForgedAnswers, AForgedDiscoveryReplyFlagsTheDeviceAndKeepsTheFirst) {
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {device(1, "127.1.0.1", "real")}}}));
    // Late, so that the device's own reply is the first.
    HostileResponder forger({ipv4("127.66.6.6"), Forgery::DiscoveryReply, testMac(1), 50ms});
    // The forger has to be running before the worker starts, or it could miss the request of the
    // first pass.
    ASSERT_TRUE(forger.start());
    startWorker();
    EXPECT_GE(forger.sent(), 1);
    // The record below is a reference into the list, so the lock is held until the last check has
    // read it.
    std::lock_guard lock(g_deviceLock);
    // The forged reply names the same MAC, so it must not add a second entry. The check also makes
    // sure that begin() can be dereferenced.
    ASSERT_EQ(getDeviceCount(), 1);
    const DeviceRecord& record = *g_deviceList.begin();
    EXPECT_STREQ(record.name, "real");
    EXPECT_EQ(record.ip, netIp("127.1.0.1"));
    EXPECT_EQ(record.conflictingReply, 1);
}

}  // namespace
}  // namespace zelk::test
