#include "net/discovery_pass.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "engine_test_support.h"
#include "fake_socket_api.h"
#include "net/discovery_worker.h"
#include "recording_ui_bridge.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Pair = std::pair<int, std::string>;

class DiscoveryPassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        emptyDeviceList();
        m_socket = m_net.openSocket(SOCK_DGRAM);
    }
    void TearDown() override { emptyDeviceList(); }

    // Passes run with the program's own one-second quiet period on simulated time.
    void runPass() { runDiscoveryPass({{m_socket, -1, "", 0}}); }
    int updates() const { return m_ui.postCount(UpdateDiscovery); }

    FakeSocketApi m_net;
    ScopedSocketApi m_installed{m_net};
    RecordingUiBridge m_ui;
    int m_socket = -1;
};

TEST_F(DiscoveryPassTest, SendsTheFourteenByteRequestToTheGroup) {
    runPass();
    const auto sent = m_net.sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<std::uint8_t> expected = {'Z',  'E',  'L',  'K',  0x00, 0x01, 0x00,
                                                0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(sent[0].bytes, expected);
    EXPECT_EQ(sent[0].to.sin_addr.s_addr, netIp("224.0.5.128"));
    EXPECT_EQ(ntohs(sent[0].to.sin_port), 2362);
    EXPECT_EQ(sent[0].fd, m_socket);
}

TEST_F(DiscoveryPassTest, WithoutRepliesEndsAfterOneQuietSecondAndPostsNothing) {
    runPass();
    EXPECT_EQ(m_net.elapsed(), 1s);
    EXPECT_EQ(getDeviceCount(), 0);
    EXPECT_TRUE(m_ui.posts().empty());
    EXPECT_TRUE(m_ui.boxes().empty());
}

TEST_F(DiscoveryPassTest, StoresRepliesInArrivalOrderAndARepeatOnce) {
    m_net.deliverIn(100ms, discoveryReply(2, "127.1.0.2", "second"), netIp("127.1.0.2"));
    m_net.deliverIn(200ms, discoveryReply(1, "127.1.0.1", "first"), netIp("127.1.0.1"));
    m_net.deliverIn(300ms, discoveryReply(2, "127.1.0.2", "second"), netIp("127.1.0.2"));
    runPass();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{2, "second"}, {1, "first"}}));
    EXPECT_EQ(updates(), 3);
    EXPECT_EQ(m_net.elapsed(), 1300ms);
    std::lock_guard lock(g_deviceLock);
    for (const auto& record : g_deviceList) EXPECT_EQ(record.conflictingReply, 0);
}

// Anyone may answer for any MAC: a second, different reply for a MAC in the same pass keeps
// the first and flags the device, whichever comes later.
TEST_F(DiscoveryPassTest, AConflictingReplyKeepsTheFirstAndFlagsTheDevice) {
    struct Case {
        const char* what;
        const char* secondName;
        const char* secondSender;
    };
    const Case cases[] = {
        {"other contents from the same sender", "forged", "127.1.0.2"},
        {"the same contents from another sender", "second", "127.66.6.6"},
        {"both", "forged", "127.66.6.6"},
    };
    for (const Case& c : cases) {
        emptyDeviceList();
        m_net.deliverIn(100ms, discoveryReply(2, "127.1.0.2", "second"), netIp("127.1.0.2"));
        m_net.deliverIn(200ms, discoveryReply(1, "127.1.0.1", "first"), netIp("127.1.0.1"));
        m_net.deliverIn(300ms, discoveryReply(2, "127.1.0.2", c.secondName), netIp(c.secondSender));
        // Conflicts again, and the first once more: the flag stays.
        m_net.deliverIn(350ms, discoveryReply(2, "127.1.0.2", c.secondName), netIp(c.secondSender));
        m_net.deliverIn(400ms, discoveryReply(2, "127.1.0.2", "second"), netIp("127.1.0.2"));
        runPass();
        EXPECT_EQ(storedDevices(), (std::vector<Pair>{{2, "second"}, {1, "first"}})) << c.what;
        EXPECT_EQ(lastDiscoveryPassStats().conflicting, 2u) << c.what;
        std::lock_guard lock(g_deviceLock);
        EXPECT_EQ(g_deviceList.begin()->conflictingReply, 1) << c.what;
        EXPECT_EQ(std::next(g_deviceList.begin())->conflictingReply, 0) << c.what;
    }
    // The next pass starts afresh: a changed reply then replaces the record where it
    // stands, unflagged.
    m_net.deliverIn(100ms, discoveryReply(2, "127.1.0.2", "renamed"), netIp("127.66.6.6"));
    runPass();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{2, "renamed"}, {1, "first"}}));
    std::lock_guard lock(g_deviceLock);
    EXPECT_EQ(g_deviceList.begin()->conflictingReply, 0);
}

TEST_F(DiscoveryPassTest, EachStoredReplyStartsAFreshQuietSecond) {
    // 0.9 s apart each: the pass runs on for a full second after the last one.
    m_net.deliverIn(900ms, discoveryReply(1, "127.1.0.1", "a"));
    m_net.deliverIn(1800ms, discoveryReply(2, "127.1.0.2", "b"));
    m_net.deliverIn(2700ms, discoveryReply(3, "127.1.0.3", "c"));
    runPass();
    EXPECT_EQ(getDeviceCount(), 3);
    EXPECT_EQ(m_net.elapsed(), 3700ms);
    for (const auto timeout : m_net.pollTimeoutsSeen()) EXPECT_EQ(timeout, 1s);
}

TEST_F(DiscoveryPassTest, DropsEverythingThatIsNotADiscoveryReply) {
    const std::vector<std::vector<std::uint8_t>> strays = {
        {},     // 0 bytes
        {'Z'},  // less than a header
        ReplyWriter(MessageType::DiscoveryReply).magic({'Z', 'E', 'L', 'k'}).name("x").bytes(),
        ReplyWriter(0x0102).mac(testMac(9)).bytes(),  // undefined type
        {'Z', 'E', 'L', 'K', 0x00, 0x01, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        statusReply(MessageType::SetAddressReply, 0),  // late reply of an assignment
        statusReply(MessageType::FollowUpReply, 0),
        ReplyWriter(MessageType::DiscoveryReply)
            .raw({0xFF, 0x01})
            .claimPayloadLength(0)
            .magic({'X', 'E', 'L', 'K'})
            .bytes(),
    };
    // Before the good reply (the first datagram of the pass is no reply) and after it (a
    // stray must not store the earlier device again through a stale working record).
    auto at = 0ms;
    for (const auto& stray : strays) m_net.deliverIn(at += 50ms, stray);
    m_net.deliverIn(at += 50ms, discoveryReply(1, "127.1.0.1", "good"));
    for (const auto& stray : strays) m_net.deliverIn(at += 50ms, stray);
    runPass();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{1, "good"}}));
    EXPECT_EQ(updates(), 1);
    // The strays behind the reply (each 50 ms apart) granted no time of their own.
    EXPECT_EQ(m_net.elapsed(), 450ms + 1s);
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    EXPECT_EQ(stats.stored, 1u);
    EXPECT_EQ(stats.malformed, 2u * 4);  // empty, short, the two wrong magics
    EXPECT_EQ(stats.skipped, 2u * 4);    // undefined type, request, the two late replies
    EXPECT_FALSE(stats.endedByDeadline);
}

// A host that sends anything every 0.4 s for ever does not keep the pass.
TEST_F(DiscoveryPassTest, JunkAndReplacedStraysDoNotHoldThePass) {
    m_net.deliverIn(300ms, discoveryReply(1, "127.1.0.1", "device"));
    for (auto at = 400ms; at < 60s; at += 400ms) m_net.deliverIn(at, {'j', 'u', 'n', 'k'});
    runPass();
    EXPECT_EQ(m_net.elapsed(), 1300ms);
    EXPECT_EQ(getDeviceCount(), 1);
}

// Valid replies with fresh MACs every 0.1 s for ever: the pass ends at its deadline.
TEST_F(DiscoveryPassTest, EndsTenSecondsAfterItsRequestWhateverArrives) {
    for (int k = 1; k <= 600; ++k) {
        const auto mac = MacAddress{
            0x02, 0x5B, 0, 0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
        m_net.deliverIn(k * 100ms, ReplyWriter(MessageType::DiscoveryReply).mac(mac).bytes());
    }
    runPass();
    EXPECT_EQ(m_net.elapsed(), 10s);
    EXPECT_EQ(getDeviceCount(), 100);
    EXPECT_TRUE(lastDiscoveryPassStats().endedByDeadline);
    EXPECT_EQ(lastDiscoveryPassStats().stored, 100u);
}

// A full list: new MACs are counted, not stored, and grant no time; a known one is replaced.
TEST_F(DiscoveryPassTest, NewDevicesBeyondTheCapAreCountedAndGrantNoTime) {
    for (std::size_t n = 0; n < kMaxDevices; ++n) {
        DeviceRecord record{};
        record.mac = {0x02,
                      0x5C,
                      0,
                      static_cast<std::uint8_t>(n >> 16),
                      static_cast<std::uint8_t>(n >> 8),
                      static_cast<std::uint8_t>(n)};
        addOrReplaceDevice(record);
    }
    m_net.deliverIn(100ms, ReplyWriter(MessageType::DiscoveryReply)
                               .mac({0x02, 0x5C, 0, 0, 0, 9})
                               .name("known")
                               .bytes());
    for (int k = 1; k <= 30; ++k)
        m_net.deliverIn(100ms + k * 400ms, discoveryReply(k, "127.1.0.1", "new"));
    runPass();
    EXPECT_EQ(m_net.elapsed(), 1100ms);
    EXPECT_EQ(getDeviceCount(), static_cast<int>(kMaxDevices));
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    EXPECT_EQ(stats.stored, 1u);
    EXPECT_EQ(stats.ignoredBeyondCap, 2u);  // at 0.5 and 0.9 s; the pass ended at 1.1 s
    std::lock_guard lock(g_deviceLock);
    EXPECT_STREQ(std::next(g_deviceList.begin(), 9)->name, "known");
}

// A burst that is all queued at once is read in one go, not one wait per datagram.
TEST_F(DiscoveryPassTest, DrainsABurstAfterOneWait) {
    for (int k = 0; k < 1000; ++k) {
        const auto mac = MacAddress{
            0x02, 0x5B, 0, 0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
        m_net.deliverIn(50ms, ReplyWriter(MessageType::DiscoveryReply).mac(mac).bytes());
    }
    runPass();
    EXPECT_EQ(getDeviceCount(), 1000);
    EXPECT_EQ(m_net.pollTimeoutsSeen().size(), 2u);  // the burst's and the quiet second's
    EXPECT_EQ(updates(), 1);
}

// The bridge here answers nothing back, as zelkctl's does not: every pass that stores
// replies posts again, in every batch of them.
TEST_F(DiscoveryPassTest, PostsUpdateDiscoveryInEachPassWithoutAnAnswerFromTheBridge) {
    for (int k = 1; k <= 5; ++k) m_net.deliverIn(k * 100ms, discoveryReply(k, "127.1.0.1", "d"));
    runPass();
    EXPECT_EQ(updates(), 5);
    m_net.deliverIn(100ms, discoveryReply(6, "127.1.0.6", "d"));
    runPass();
    EXPECT_EQ(updates(), 6);
    runPass();  // no reply: nothing to tell
    EXPECT_EQ(updates(), 6);
    EXPECT_EQ(getDeviceCount(), 6);
}

TEST_F(DiscoveryPassTest, StoresAReplyWhoseFieldsStopAtAnUndefinedTag) {
    m_net.deliverIn(10ms, ReplyWriter(MessageType::DiscoveryReply)
                              .mac(testMac(4))
                              .ip(netIp("127.1.0.4"))
                              .raw({12, 2, 'x', 'y'})
                              .name("never read")
                              .bytes());
    runPass();
    std::lock_guard lock(g_deviceLock);
    ASSERT_EQ(getDeviceCount(), 1);
    const DeviceRecord& record = *g_deviceList.begin();
    EXPECT_EQ(record.ip, netIp("127.1.0.4"));
    EXPECT_STREQ(record.name, "(none)");
}

TEST_F(DiscoveryPassTest, DecodesAnOversizedReplyFromItsFirst1456Bytes) {
    // 2000 bytes in all: a name, fillers up to past the buffer, then an IP field that is
    // lost with the bytes behind the first 1456.
    ReplyWriter reply(MessageType::DiscoveryReply);
    reply.mac(testMac(5)).name("big");
    for (int i = 0; i < 1500; ++i) reply.filler();
    reply.ip(netIp("127.1.0.5"));
    auto bytes = reply.bytes();
    bytes.resize(2000, 0);
    m_net.deliverIn(10ms, bytes);
    m_net.deliverIn(20ms, std::vector<std::uint8_t>(70000, 'Z'));
    runPass();
    std::lock_guard lock(g_deviceLock);
    ASSERT_EQ(getDeviceCount(), 1);
    const DeviceRecord& record = *g_deviceList.begin();
    EXPECT_STREQ(record.name, "big");
    EXPECT_EQ(record.ip, 0u);
}

TEST_F(DiscoveryPassTest, AFailedReceiveStoresNothingAndThePassGoesOn) {
    // A pending socket error is fetched by the receive; the datagrams stay queued.
    m_net.failReceives({ECONNREFUSED});
    m_net.deliverIn(10ms, discoveryReply(1, "127.1.0.1", "a"));
    m_net.deliverIn(20ms, discoveryReply(2, "127.1.0.2", "b"));
    runPass();
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{1, "a"}, {2, "b"}}));
    EXPECT_EQ(updates(), 2);
    EXPECT_TRUE(m_ui.boxes().empty());
}

TEST_F(DiscoveryPassTest, AFailedWaitIsReportedOnceWithTheLockReleasedAndEndsThePass) {
    m_net.deliverIn(100ms, discoveryReply(1, "127.1.0.1", "before"));
    m_net.deliverIn(200ms, discoveryReply(2, "127.1.0.2", "never taken"));
    m_net.failPoll(1, ENOMEM);  // the wait after the first reply
    runPass();
    const auto boxes = m_ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Network Problem \n\nSelect error code: -1");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_TRUE(boxes[0].deviceLockFree);
    EXPECT_EQ(m_net.pollTimeoutsSeen().size(), 2u);
    EXPECT_EQ(storedDevices(), (std::vector<Pair>{{1, "before"}}));
}

TEST_F(DiscoveryPassTest, AnInterruptedWaitGoesOnForTheTimeLeft) {
    m_net.failPoll(0, EINTR);  // interrupted after half a second
    runPass();
    EXPECT_TRUE(m_ui.boxes().empty());
    EXPECT_EQ(m_net.elapsed(), 1s);
    EXPECT_EQ(m_net.pollTimeoutsSeen(), (std::vector<SocketApi::Clock::duration>{1s, 500ms}));
}

TEST_F(DiscoveryPassTest, AClosedSocketIsAFailedWaitNotAnEndlessLoop) {
    m_net.closeSocket(m_socket);
    runPass();
    ASSERT_EQ(m_ui.boxes().size(), 1u);
    EXPECT_EQ(m_ui.boxes()[0].text, "Network Problem \n\nSelect error code: -1");
}

TEST_F(DiscoveryPassTest, HoldsTheDeviceLockFromTheRequestToTheQuietSecond) {
    std::vector<bool> lockFreeAtSend;
    m_net.onSend([&](const FakeSocketApi::Sent&) {
        std::thread([&] {
            const bool free = g_deviceLock.try_lock();
            if (free) g_deviceLock.unlock();
            lockFreeAtSend.push_back(free);
        }).join();
    });
    runPass();
    EXPECT_EQ(lockFreeAtSend, std::vector<bool>{false});
}

}  // namespace
}  // namespace zelk::test
