/*
 * Runs the discovery worker over a fake socket layer and checks what it binds, sends, posts and
 * reports. The worker makes one pass at its start and another when it is signalled, here through
 * clearDeviceList() or g_refreshEvent. The end of a pass shows as a FinishedDiscovery post, so the
 * tests wait for a given count of those posts before they read what the fake recorded. The worker,
 * the device list and the chosen adapter are global state, so one test must end and reset them
 * before the next one starts.
 */
#include "net/discovery_worker.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <set>
#include <thread>

#include "engine_test_support.h"
#include "fake_socket_api.h"
#include "net/local_adapters.h"
#include "recording_ui_bridge.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

class DiscoveryWorkerTest : public ::testing::Test {
  protected:
    // The order matters: the worker must have ended before its state is reset, and before the fake
    // and the bridge, which are destroyed after TearDown, go away. Stopping is also right for a
    // test that has already stopped its worker, since a second stop does nothing.
    void TearDown() override {
        stopDiscoveryWorker();
        EXPECT_TRUE(waitForDiscoveryWorkerEnd(10s));
        resetDiscoveryWorkerForTest();
        emptyDeviceList();
    }

    // Counts sends over all sockets of the fake. A pass sends one datagram in these tests, so this
    // is also the number of passes.
    int sends() const { return static_cast<int>(m_net.sent().size()); }

    FakeSocketApi m_net;
    // Declared after m_net and so destroyed before it: the POSIX layer is back in place before the
    // fake dies.
    ScopedSocketApi m_installed{m_net};
    RecordingUiBridge m_ui;
};

TEST_F(DiscoveryWorkerTest, FatalSetUpFailuresShowTheirTextAndEndTheProcess) {
    struct Case {
        const char* what;
        void (*script)(FakeSocketApi&);
        const char* text;
        int exitCode;
    };
    const Case cases[] = {
        {"socket library", [](FakeSocketApi& net) { net.startupResult = 10093; },
         "Network Initialization Failed \n\nWinsock DLL error code: 10093", -1},
        {"socket", [](FakeSocketApi& net) { net.openErrno = EMFILE; },
         "Network Problem \n\nSocket error code: -1", -2},
        {"bind",
         [](FakeSocketApi& net) {
             // An adapter has to be chosen here, because without one the worker does not bind and
             // the scripted error would never be met. EADDRNOTAVAIL is 99 on Linux, the number in
             // the expected text.
             net.bindErrno = EADDRNOTAVAIL;
             setChosenAdapter(0x0AC80001);
         },
         "Network Failure.\n(Binding socket failed! Error: 99)", -4},
        {"multicast interface",
         [](FakeSocketApi& net) {
             net.failingOptions[IP_MULTICAST_IF] = EINVAL;
             setChosenAdapter(0x0AC80001);
         },
         "Network Problem \n(setsockopt-if failure:  Error code: 22)\n", -5},
    };
    for (const Case& c : cases) {
        // A fake and a bridge for each case keep records from carrying over. Leaving the scope
        // installs the POSIX layer, not m_net, so code added after the loop would not run on the
        // fixture's fake.
        FakeSocketApi net;
        ScopedSocketApi installed(net);
        RecordingUiBridge ui;
        c.script(net);
        EXPECT_EQ(runWorkerToExit(), c.exitCode) << c.what;
        const auto boxes = ui.boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_TRUE(net.sent().empty()) << c.what;
        EXPECT_TRUE(ui.posts().empty()) << c.what;
        // TearDown runs once, after the last case, so the state one case leaves behind has to be
        // reset here.
        resetDiscoveryWorkerForTest();
    }
}

TEST_F(DiscoveryWorkerTest, SetsUpTheSocketAndBindsToTheChosenAdapter) {
    setChosenAdapter(0x0AC80001);                  // 10.200.0.1
    m_net.failingOptions[SO_RCVBUFFORCE] = EPERM;  // as for a user without privileges
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));

    const auto options = m_net.options();
    // Returns the first value given for an option, or nullopt if it was never tried. The fake
    // records an option before it decides on failure, so a refused one is found too.
    auto find = [&](int level, int name) -> std::optional<std::vector<std::uint8_t>> {
        for (const auto& option : options)
            if (option.level == level && option.name == name) return option.value;
        return std::nullopt;
    };
    int ttl = 0;
    // An option that was never set becomes an empty vector and fails this size check, which keeps
    // the memcpy below from reading through an empty optional.
    ASSERT_EQ(find(IPPROTO_IP, IP_MULTICAST_TTL).value_or(std::vector<std::uint8_t>{}).size(), 4u);
    std::memcpy(&ttl, find(IPPROTO_IP, IP_MULTICAST_TTL)->data(), 4);
    EXPECT_EQ(ttl, 64);
    int buffer = 0;
    // SO_RCVBUFFORCE was refused above, so the worker must have fallen back to the plain option.
    // The size asked for is 8 << 20 = 8388608 bytes.
    ASSERT_TRUE(find(SOL_SOCKET, SO_RCVBUF));
    std::memcpy(&buffer, find(SOL_SOCKET, SO_RCVBUF)->data(), 4);
    EXPECT_EQ(buffer, 8 << 20);
    // The option carries the address in network order, so 0x0AC80001 appears as the bytes 10, 200,
    // 0, 1 on a host of either byte order.
    EXPECT_EQ(find(IPPROTO_IP, IP_MULTICAST_IF), (std::vector<std::uint8_t>{10, 200, 0, 1}));

    const auto binds = m_net.binds();
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].sin_addr.s_addr, netIp("10.200.0.1"));
    EXPECT_EQ(binds[0].sin_port, 0);
    EXPECT_EQ(sends(), 1);
}

TEST_F(DiscoveryWorkerTest, OptionsThatCannotBeSetDoNotStopDiscovery) {
    // These three failures are tolerated, while a failing IP_MULTICAST_IF ends the process in the
    // test of fatal failures.
    m_net.failingOptions = {
        {IP_MULTICAST_TTL, ENOPROTOOPT}, {SO_RCVBUFFORCE, EPERM}, {SO_RCVBUF, EINVAL}};
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    EXPECT_TRUE(m_ui.boxes().empty());
    EXPECT_TRUE(m_net.binds().empty());  // no chosen adapter: the system picks
    EXPECT_EQ(sends(), 1);
}

TEST_F(DiscoveryWorkerTest, RunsAPassAtOnceAndOneMorePerClear) {
    // The 100ms are simulated: the worker's first poll moves the fake clock to the arrival, so the
    // reply falls into the first pass without a real wait.
    m_net.deliverIn(100ms, discoveryReply(1, "127.1.0.1", "one"));
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    EXPECT_EQ(m_ui.posts(), (std::vector<unsigned>{UpdateDiscovery, FinishedDiscovery}));
    EXPECT_EQ(getDeviceCount(), 1);

    clearDeviceList();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 2));
    EXPECT_EQ(sends(), 2);
    // The only scripted reply was used up by the first pass, so the second one finds no device to
    // put back.
    EXPECT_EQ(getDeviceCount(), 0);
}

TEST_F(DiscoveryWorkerTest, SignalsGivenWhileAPassRunsCollapseIntoOnePass) {
    std::promise<void> inSecondPass, release;
    // A shared_future can be copied, which the hook needs because std::function requires a
    // copyable callable; a plain future can only be moved.
    auto released = release.get_future().share();
    m_net.onSend([&, released](const FakeSocketApi::Sent&) {
        // The fake records a send before it calls the hook, so the size is 2 during the second
        // send. The other sends must return here, since a second set_value() would throw.
        if (m_net.sent().size() != 2) return;
        inSecondPass.set_value();
        released.wait();
    });
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    g_refreshEvent.set();
    inSecondPass.get_future().wait();
    // The worker is held inside its second pass, so both signals arrive before it can take either.
    // They leave one pending pass: 1 at the start + 1 held + 1 for both signals = 3.
    g_refreshEvent.set();
    g_refreshEvent.set();
    release.set_value();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 3));
    // A pass on the fake takes microseconds: a fourth one would have shown by now.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sends(), 3);
    EXPECT_EQ(m_ui.postCount(FinishedDiscovery), 3);
}

TEST_F(DiscoveryWorkerTest, StoppingAnIdleWorkerEndsItWithoutAnotherPass) {
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    stopDiscoveryWorker();
    // A thread that was joined or detached is not joinable, so this alone does not prove that the
    // worker has ended; the wait below does.
    EXPECT_FALSE(g_workerThread.joinable());
    stopDiscoveryWorker();  // a second call does nothing
    EXPECT_TRUE(waitForDiscoveryWorkerEnd(10s));
    EXPECT_EQ(sends(), 1);
    EXPECT_EQ(m_ui.postCount(FinishedDiscovery), 1);
    EXPECT_TRUE(g_stopMutex.try_lock());  // released for good
    // Given back at once, so that TearDown does not stop the worker with the mutex still held by
    // this thread.
    g_stopMutex.unlock();
}

// The pass after a change of adapter goes out on a new socket bound to it, and the old
// socket is closed; the system's choice is an unbound socket.
TEST_F(DiscoveryWorkerTest, AChangeOfAdapterReopensTheSocketBeforeTheNextPass) {
    setChosenAdapter(0x0AC80001);  // 10.200.0.1
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    const int first = m_net.sent().back().fd;

    struct Step {
        std::uint32_t adapter;  // host order
        std::size_t binds;      // binds seen after the pass
    };
    int previous = first;
    int passes = 1;
    for (const Step step : {Step{0x0AC80101, 2}, Step{0, 2}, Step{0x0AC80001, 3}}) {
        requestAdapterChange(step.adapter);
        EXPECT_EQ(m_net.sent().back().fd, previous) << "taken before a pass only";
        clearDeviceList();
        ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, ++passes));
        const int now = m_net.sent().back().fd;
        // The fake never gives out a descriptor twice, so a different number proves a new socket.
        EXPECT_NE(now, previous) << std::hex << step.adapter;
        EXPECT_EQ(m_net.socketsOpen(), std::set<int>{now});
        EXPECT_EQ(g_discoverySocket, now);
        const auto binds = m_net.binds();
        ASSERT_EQ(binds.size(), step.binds);
        // Adapter 0 makes no bind, and binds.back() would still be that of the step before.
        if (step.adapter) {
            EXPECT_EQ(binds.back().sin_addr.s_addr, htonl(step.adapter));
        }
        EXPECT_EQ(getChosenAdapter().value_or(0), step.adapter);
        EXPECT_FALSE(lastWorkerPassEnd().adapterChangeFailure);
        previous = now;
    }

    // The adapter already in use: nothing is reopened.
    requestAdapterChange(0x0AC80001);
    clearDeviceList();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, ++passes));
    EXPECT_EQ(m_net.sent().back().fd, previous);
    // One socket from the start and one for each of the three steps; the repeated request adds
    // none.
    EXPECT_EQ(m_net.socketsOpened(), 4);
}

TEST_F(DiscoveryWorkerTest, AChangeThatFailsKeepsTheOldSocketAndIsReportedNotFatal) {
    setChosenAdapter(0x0AC80001);
    startDiscoveryWorker();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 1));
    const int kept = m_net.sent().back().fd;

    m_net.bindErrno = EADDRNOTAVAIL;  // ordered before the worker's read by the refresh signal
    requestAdapterChange(0x0AC80901);
    clearDeviceList();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 2));
    EXPECT_EQ(m_net.sent().back().fd, kept);
    // The bind fails after a new socket has been opened, so this also checks that the new socket
    // was closed again.
    EXPECT_EQ(m_net.socketsOpen(), std::set<int>{kept});
    EXPECT_EQ(getChosenAdapter().value_or(0), 0x0AC80001u);
    EXPECT_TRUE(m_ui.boxes().empty());
    EXPECT_FALSE(m_ui.exitCode());
    const auto failure = lastWorkerPassEnd().adapterChangeFailure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->requested, 0x0AC80901u);
    EXPECT_EQ(failure->failure.step, DiscoverySocketStep::Bind);
    EXPECT_EQ(failure->failure.systemError, EADDRNOTAVAIL);
    // bindErrno is still set, so a second try at the change would fail and be reported again. The
    // clean third pass shows that the request was dropped.
    clearDeviceList();
    ASSERT_TRUE(m_ui.waitForPosts(FinishedDiscovery, 3));
    EXPECT_FALSE(lastWorkerPassEnd().adapterChangeFailure) << "only with the pass after it";
}

}  // namespace
}  // namespace zelk::test
