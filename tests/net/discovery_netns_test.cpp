// Discovery passes of the running worker against simulated devices.
#include <gtest/gtest.h>

#include "engine_netns_fixture.h"
#include "net/discovery_pass.h"
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

using Pair = std::pair<int, std::string>;

class DiscoveryOverSockets : public EngineOverSockets {};

TEST_F(DiscoveryOverSockets, WithoutDevicesThePassStoresAndPostsNothing) {
    startWorker();
    EXPECT_EQ(getDeviceCount(), 0);
    EXPECT_EQ(m_ui.posts(), std::vector<unsigned>{FinishedDiscovery});
    EXPECT_EQ(m_ui.adapterDialogRuns(), 0);  // only lo here: no adapter to choose
    EXPECT_TRUE(m_ui.boxes().empty());
}

TEST_F(DiscoveryOverSockets, StoresDevicesInArrivalOrderAndARepeatedReplyOnce) {
    json late = device(1, "127.1.0.1", "late");
    late["reply_delay_ms"] = 80;
    json twice = device(2, "127.1.0.2", "twice");
    twice["duplicates"] = 1;
    twice["reply_delay_ms"] = 40;
    json early = device(3, "127.1.0.3", "early");
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {late, twice, early}}}));
    startWorker();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{3, "early"}, {2, "twice"}, {1, "late"}}));
    EXPECT_EQ(lastDiscoveryPassStats().stored, 4u);
    EXPECT_GE(m_ui.postCount(UpdateDiscovery), 1);
    EXPECT_EQ(m_ui.posts().back(), FinishedDiscovery);
}

TEST_F(DiscoveryOverSockets, DropsStraysAndMalformedRepliesAndKeepsWhatDecodes) {
    json strays = device(1, "127.1.0.1", "amid strays");
    const json kinds = {"wrong-magic",       "unknown-type",    "discovery-request",
                        "set-address-reply", "follow-up-reply", "empty"};
    strays["junk_before"] = kinds;
    strays["junk_after"] = kinds;
    json oversized = device(2, "127.1.0.2", "oversized");
    oversized["pad_to"] = 2000;
    json huge = device(3, "127.1.0.3", "huge");
    huge["pad_to"] = 65000;  // more than 64 KiB of fillers are cut by the receive
    huge["pad_at_start"] = true;
    json stopsEarly = device(4, "127.1.0.4", "never read");
    stopsEarly["undefined_tag_after"] = "ip";
    json overrun = device(5, "127.1.0.5", "overrun");
    overrun["claim_payload_length"] = 60000;
    json wrongMagic = device(6, "127.1.0.6", "wrong magic");
    wrongMagic["magic"] = "ZELk";
    json unknownType = device(7, "127.1.0.7", "unknown type");
    unknownType["reply_type"] = 258;
    ASSERT_TRUE(m_sim.startWithConfig(
        {{"spacing_ms", 20},
         {"devices", {strays, oversized, huge, stopsEarly, overrun, wrongMagic, unknownType}}}));
    startWorker();

    std::lock_guard lock(g_deviceLock);
    std::vector<std::pair<int, std::uint32_t>> stored;
    for (const auto& record : g_deviceList) stored.emplace_back(record.mac[5], record.ip);
    // The huge one's fields lie behind the first 1456 bytes: stored with defaults only.
    EXPECT_EQ(stored, (std::vector<std::pair<int, std::uint32_t>>{{1, netIp("127.1.0.1")},
                                                                  {2, netIp("127.1.0.2")},
                                                                  {0, 0},
                                                                  {4, netIp("127.1.0.4")},
                                                                  {5, netIp("127.1.0.5")}}));
    const auto names = storedDevices();
    EXPECT_EQ(names[1].second, "oversized");
    EXPECT_EQ(names[3].second, "(none)");  // behind the undefined tag
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    EXPECT_EQ(stats.stored, 5u);
    EXPECT_EQ(stats.malformed, 2u * 2 + 1);  // wrong magic and empty, twice; the ZELk reply
    EXPECT_EQ(stats.skipped, 2u * 4 + 1);    // four kinds twice; the unknown reply type
}

TEST_F(DiscoveryOverSockets, AFloodOfCopiesIsStoredOnceAndEachCopyTaken) {
    json devices = json::array();
    for (int i = 1; i <= 3; ++i) {
        json flood = device(i, ("127.1.0." + std::to_string(i)).c_str(), "flood");
        flood["duplicates"] = 1000;
        flood["junk_after"] = {"empty", "wrong-magic"};
        devices.push_back(flood);
    }
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", devices}}));
    startWorker();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{1, "flood"}, {2, "flood"}, {3, "flood"}}));
    EXPECT_EQ(lastDiscoveryPassStats().stored, 3u * 1001);
    EXPECT_EQ(lastDiscoveryPassStats().malformed, 3u * 2);
}

// A host that sends junk every 0.4 s for ever: the pass ends a quiet second after the
// last device's reply, not at its deadline.
TEST_F(DiscoveryOverSockets, AJunkSenderDoesNotHoldThePass) {
    setEngineTimings(EngineTimings{});
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--reply-delay-ms", "300", "--chatter", "junk",
                             "--chatter-every-ms", "400"}));
    const auto start = std::chrono::steady_clock::now();
    startWorker();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(getDeviceCount(), 2);
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    EXPECT_FALSE(stats.endedByDeadline);
    EXPECT_GE(stats.malformed, 2u);  // the junk at 0.4 and 0.8 s at least
    EXPECT_GE(took, 1300ms);
    EXPECT_LT(took, 9s);
    // The junk went on after the pass.
    const std::size_t chatter = m_sim.linesContaining("chatter").size();
    EXPECT_TRUE(m_sim.waitForLine(
        [&](const std::string& line) { return line.find("chatter") != std::string::npos; }, 10s,
        m_sim.lineCount()));
    EXPECT_GT(m_sim.linesContaining("chatter").size(), chatter);
}

// Valid replies with fresh MACs every 0.1 s for ever: the pass ends at its deadline.
TEST_F(DiscoveryOverSockets, FreshRepliesForEverEndThePassAtItsDeadline) {
    setEngineTimings(EngineTimings{});
    ASSERT_TRUE(
        m_sim.start({"--devices", "1", "--chatter", "fresh-replies", "--chatter-every-ms", "100"}));
    const auto start = std::chrono::steady_clock::now();
    startWorker();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(lastDiscoveryPassStats().endedByDeadline);
    EXPECT_GE(took, 10s);
    EXPECT_LT(took, 20s);
    EXPECT_GE(getDeviceCount(), 50);  // about 100 on an idle machine
}

// More fresh MACs than the list holds: it fills up, the rest are counted, and since they
// store nothing they do not hold the pass either.
TEST_F(DiscoveryOverSockets, FreshRepliesBeyondTheCapAreCountedAndEndThePassQuietly) {
    setEngineTimings(EngineTimings{});
    ASSERT_TRUE(m_sim.start({"--devices", "1", "--web", "refuse", "--chatter", "fresh-replies",
                             "--chatter-every-ms", "100", "--chatter-batch", "5000"}));
    startWorker();
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    EXPECT_EQ(getDeviceCount(), static_cast<int>(kMaxDevices));
    EXPECT_GT(stats.ignoredBeyondCap, 0u);
    EXPECT_FALSE(stats.endedByDeadline);
}

TEST_F(DiscoveryOverSockets, RepliesJustUnderTheQuietSecondApartAreAllTaken) {
    // The program's own one-second quiet period: the one test where real timing matters.
    setEngineTimings(EngineTimings{});
    ASSERT_TRUE(m_sim.start({"--devices", "3", "--spacing-ms", "900"}));
    const auto start = std::chrono::steady_clock::now();
    startWorker();
    EXPECT_EQ(getDeviceCount(), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2800ms);
}

TEST_F(DiscoveryOverSockets, ALateAssignmentReplyDuringAPassIsDropped) {
    json slow = device(1, "127.1.0.1", "slow");
    slow["set_address"] = "accept";
    slow["set_address_delay_ms"] = 1200;
    json steady = device(2, "127.1.0.2", "steady");
    steady["reply_delay_ms"] = 600;
    steady["duplicates"] = 3;
    ASSERT_TRUE(m_sim.startWithConfig({{"devices", {slow, steady}}}));
    EngineTimings timings = engineTimings();
    timings.quietPeriod = 900ms;  // the pass runs from 0.3 s past the late reply at 1.2 s
    timings.replyWait = 300ms;
    setEngineTimings(timings);
    startWorker();
    ASSERT_EQ(lastDiscoveryPassStats().stored, 5u);

    char message[kMessageBufferSize] = "";
    const AddressSettings settings{netIp("127.1.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                   testMac(1)};
    ASSERT_EQ(assignAddress(settings, nullptr, message, 0), ReplyResult::NoReply);
    refresh();
    // The late reply was sent while the pass still waited, and the pass dropped it.
    EXPECT_EQ(loggedLines(m_sim, "SetAddressReply device=02:5A:00:00:00:01").size(), 1u);
    EXPECT_EQ(getDeviceCount(), 2);
    EXPECT_EQ(lastDiscoveryPassStats().stored, 5u);
    EXPECT_EQ(lastDiscoveryPassStats().skipped, 1u);  // the late SetAddressReply
    // Nothing of it is left on the socket for the next assignment to take.
    const AddressSettings nobody{netIp("127.1.0.9"), 0, 0, testMac(0x77)};
    EXPECT_EQ(assignAddress(nobody, nullptr, message, 0), ReplyResult::NoReply);
}

}  // namespace
}  // namespace zelk::test
