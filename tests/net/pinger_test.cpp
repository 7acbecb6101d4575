#include "net/pinger.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "engine_test_support.h"
#include "fake_socket_api.h"
#include "net/local_adapters.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;
using Peer = FakeSocketApi::Peer;

class PingerTest : public ::testing::Test {
  protected:
    void TearDown() override { setChosenAdapter(0); }

    // The program's own 120-second deadline and spacing, on simulated time.
    FakeSocketApi m_net;
    ScopedSocketApi m_installed{m_net};
    const std::uint32_t m_device = netIp("127.1.0.1");
};

TEST_F(PingerTest, AListeningDeviceAnswersAtTheFirstAttempt) {
    m_net.peer = Peer::Accepts;
    EXPECT_TRUE(Pinger::rawPing(m_device));
    EXPECT_EQ(m_net.connectAttempts(), 1);
    EXPECT_EQ(m_net.elapsed(), 0s);
    EXPECT_TRUE(m_net.socketsOpen().empty());
}

// On one socket: each refused attempt is ended by a second connect, so the next one really
// sends (the fake answers as Linux does: after SO_ERROR a connect would only say ECONNABORTED).
TEST_F(PingerTest, ARefusingDeviceIsRetriedAtAPaceUntilTheDeadline) {
    for (const Peer peer : {Peer::Refuses, Peer::RefusesAtOnce}) {
        FakeSocketApi net;
        ScopedSocketApi installed(net);
        net.peer = peer;
        EXPECT_FALSE(Pinger::rawPing(m_device));
        EXPECT_GE(net.elapsed(), 120s);
        EXPECT_LT(net.elapsed(), 120s + 300ms);
        // One attempt per 300 ms: about 400, and never a busy loop.
        EXPECT_GE(net.connectAttempts(), 390);
        EXPECT_LE(net.connectAttempts(), 401);
        EXPECT_EQ(net.socketsOpened(), 1);
        EXPECT_TRUE(net.socketsOpen().empty());
    }
}

TEST_F(PingerTest, AnAddressThatNeverAnswersGivesUpAtTheDeadline) {
    m_net.peer = Peer::Silent;
    EXPECT_FALSE(Pinger::rawPing(m_device));
    EXPECT_EQ(m_net.elapsed(), 120s);  // the one attempt is bounded by the time left
    EXPECT_EQ(m_net.connectAttempts(), 1);
    EXPECT_TRUE(m_net.socketsOpen().empty());
}

TEST_F(PingerTest, BindsToTheChosenAdapterAndFailsAtOnceWhenItIsGone) {
    m_net.peer = Peer::Accepts;
    setChosenAdapter(0x0AC80001);
    EXPECT_TRUE(Pinger::rawPing(m_device));
    ASSERT_EQ(m_net.binds().size(), 1u);
    EXPECT_EQ(m_net.binds()[0].sin_addr.s_addr, netIp("10.200.0.1"));
    EXPECT_EQ(m_net.binds()[0].sin_port, 0);

    m_net.bindErrno = EADDRNOTAVAIL;
    EXPECT_FALSE(Pinger::rawPing(m_device));
    EXPECT_EQ(m_net.elapsed(), 0s);
    EXPECT_EQ(m_net.connectAttempts(), 1);
    EXPECT_TRUE(m_net.socketsOpen().empty());
}

TEST_F(PingerTest, NoSocketMeansNoAnswer) {
    m_net.openErrno = EMFILE;
    EXPECT_FALSE(Pinger::rawPing(m_device));
    EXPECT_EQ(m_net.elapsed(), 0s);
}

// The attempt may still be under way, so the next one takes a fresh socket.
TEST_F(PingerTest, AFailedWaitForTheConnectionIsOneFailedAttempt) {
    m_net.peer = Peer::Accepts;
    m_net.failPoll(0, ENOMEM);
    EXPECT_TRUE(Pinger::rawPing(m_device));
    EXPECT_EQ(m_net.connectAttempts(), 2);
    EXPECT_EQ(m_net.socketsOpened(), 2);
    EXPECT_EQ(m_net.elapsed(), 300ms);
    EXPECT_TRUE(m_net.socketsOpen().empty());
}

}  // namespace
}  // namespace zelk::test
