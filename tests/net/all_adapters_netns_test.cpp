// A search on every adapter at once, in namespaces with two and with four extra adapters
// (scripts/netns-run --adapters N: zelkadapterK at 10.200.K.1), a simulator behind each.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "engine_netns_fixture.h"
#include "net/adapter_set.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"
#include "net/pinger.h"
#include "net/socket_api.h"
#include "protocol/device_record.h"
#include "protocol/reply_decoder.h"

namespace zelk::test {
namespace {

// Must match the addresses that the namespace script assigns; the simulators join on them and the
// log checks look for them.
std::string adapterAddress(int k) {
    return "10.200." + std::to_string(k) + ".1";
}
std::string adapterName(int k) {
    return "zelkadapter" + std::to_string(k);
}

// Runs an ip(8) command of the test namespace; the test fails when it does.
void ip(const std::string& arguments) {
    // ASSERT_EQ returns from this helper only, so after a failed command the test is marked as
    // failed but its body goes on.
    ASSERT_EQ(std::system(("ip " + arguments).c_str()), 0) << arguments;
}

// Runs the worker over real sockets with one simulator behind each adapter. Each simulator keeps
// its own log, so a test can tell through which adapter a packet left by looking at whose log it
// is in.
class AllAdapters : public EngineOverSockets {
  protected:
    void SetUp() override {
        EngineOverSockets::SetUp();
        // Expected counts are derived from this number, so the same tests hold with two and with
        // four adapters. It is taken once, before a test changes any links.
        m_adapters = static_cast<int>(usableAdapters().size());
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
        ASSERT_GE(m_adapters, 2) << "run with scripts/netns-run --adapters 2 or more";
    }
    void TearDown() override {
        EngineOverSockets::TearDown();
        // The options and the chosen adapter are kept outside the fixture and would otherwise
        // carry over into the next test. They are put back after the base class has finished its
        // own teardown.
        setDiscoveryOptions({});
        setChosenAdapter(0);
    }

    // Simulator k joins the group on adapter k only and plays two devices of its own:
    // MACs 02:5A:00:00:00:k1 and k2 (hex), addresses 127.(k+1).0.1 and .2.
    void startSimulators(const std::vector<std::string>& extra = {}) {
        for (int k = 0; k < m_adapters; ++k) {
            const std::string net = "127." + std::to_string(k + 1) + ".0.";
            const json config = {
                {"devices",
                 {device(16 * k + 1, (net + "1").c_str(), "Behind " + adapterName(k)),
                  device(16 * k + 2, (net + "2").c_str(), "Also behind " + adapterName(k))}}};
            std::vector<std::string> args = {"--interface-address", adapterAddress(k)};
            args.insert(args.end(), extra.begin(), extra.end());
            // Held by pointer so that a running simulator's object stays where it is while the
            // vector grows.
            m_sims.push_back(std::make_unique<SimulatorProcess>());
            ASSERT_TRUE(m_sims.back()->startWithConfig(config, args));
        }
    }

    void startOnAllAdapters() {
        // The answer is put in place before the worker starts, so that it is there when the
        // adapter question comes up.
        m_ui.answerAdapterDialog(kAllAdapters);
        startWorker();
    }

    // The pass's adapters but the group's own route, which leads through lo here.
    static std::vector<AdapterPassStats> testAdapters(const DiscoveryPassStats& stats) {
        // Tests that compare the number of adapters go through this filter, because the unfiltered
        // list also has an entry for lo.
        std::vector<AdapterPassStats> adapters;
        for (const AdapterPassStats& adapter : stats.adapters)
            if (adapter.name != "lo") adapters.push_back(adapter);
        return adapters;
    }

    static std::vector<std::string> namesOf(const DeviceRecord& record) {
        return searchAdapterNames(record.answeredOn);
    }

    int m_adapters = 0;
    std::vector<std::unique_ptr<SimulatorProcess>> m_sims;
};

TEST_F(AllAdapters, OneSearchListsEveryDeviceWithTheAdapterItAnsweredOn) {
    startSimulators();
    startOnAllAdapters();
    EXPECT_TRUE(searchingAllAdapters());
    // Searching all adapters is a state of its own: no single adapter counts as chosen.
    EXPECT_FALSE(getChosenAdapter());

    const std::vector<DeviceRecord> records = listedRecords();
    ASSERT_EQ(records.size(), static_cast<std::size_t>(2 * m_adapters));
    for (const DeviceRecord& record : records) {
        // A MAC ending in 12 hex is 18, and 18 / 16 = 1, so that device must have answered on
        // zelkadapter1 and on no other.
        const int k = record.mac[5] / 16;
        EXPECT_EQ(namesOf(record), std::vector<std::string>{adapterName(k)}) << record.name;
        EXPECT_FALSE(answeredOnSeveral(record.answeredOn));
    }

    // One request through each adapter, from its own address, and the pass counted apart.
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    const std::vector<AdapterPassStats> adapters = testAdapters(stats);
    ASSERT_EQ(adapters.size(), static_cast<std::size_t>(m_adapters));
    // The total equals the sum of two devices for each test adapter, so nothing was stored a
    // second time through another route.
    EXPECT_EQ(stats.stored, static_cast<std::size_t>(2 * m_adapters));
    for (int k = 0; k < m_adapters; ++k) {
        EXPECT_EQ(adapters[k].name, adapterName(k));
        EXPECT_EQ(adapters[k].requestsSent, 1);
        EXPECT_EQ(adapters[k].stored, 2u);
        const auto requests = loggedLines(*m_sims[k], "DiscoveryRequest");
        // Exactly one request in each log also shows that the requests sent through the other
        // adapters did not reach this simulator.
        ASSERT_EQ(requests.size(), 1u) << adapterName(k);
        EXPECT_NE(requests[0].find("recv " + adapterAddress(k) + ":"), std::string::npos);
    }
}

// Takes the device behind the last adapter, which the system's own route for the group would not
// reach because it leads through lo. The request arrives only if the adapter recorded during the
// search is really used.
TEST_F(AllAdapters, AssignmentAndProbeGoThroughTheAdapterTheDeviceAnsweredOn) {
    startSimulators();
    startOnAllAdapters();
    const int last = m_adapters - 1;
    std::optional<DeviceRecord> behindLast;
    for (const DeviceRecord& record : listedRecords())
        if (record.mac[5] == 16 * last + 1) behindLast = record;
    ASSERT_TRUE(behindLast);

    std::vector<std::size_t> from;
    // Remembers where each log stands after the search, so that only lines written by the
    // assignment are looked at below.
    for (const auto& sim : m_sims) from.push_back(sim->lineCount());
    // The last field hands over the adapters the device answered on; it is what directs the
    // request.
    AddressSettings settings{netIp("127.9.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                             behindLast->mac, behindLast->answeredOn};
    char message[256] = {};
    EXPECT_EQ(assignAddress(settings, nullptr, message, 0), ReplyResult::Ok);
    for (int k = 0; k < m_adapters; ++k) {
        const auto requests = loggedLines(*m_sims[k], "SetAddressRequest", from[k]);
        if (k == last) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_NE(requests[0].find("recv " + adapterAddress(k) + ":"), std::string::npos);
        } else {
            // The streamed text is evaluated only if the expectation fails, so requests[0] is not
            // touched while the list is empty.
            EXPECT_TRUE(requests.empty()) << "through " << adapterName(k) << ": " << requests[0];
        }
    }

    const auto via = searchAdapterAddress(behindLast->answeredOn);
    ASSERT_TRUE(via);
    EXPECT_TRUE(Pinger::rawPing(behindLast->ip, nullptr, *via));
    // The simulator writes its log from another process, so the line may appear a little after the
    // ping has returned; hence the wait of up to 2 s.
    EXPECT_TRUE(m_sims[last]->waitForLine("connection from=" + adapterAddress(last) + ":", 2s));
}

TEST_F(AllAdapters, AMacThatAnswersOnTwoAdaptersIsListedOnceAndFlagged) {
    // One simulator joins on two adapters with the same two devices, so each MAC answers twice.
    // The list must merge those answers by MAC: two records and not four, each with both adapters
    // noted.
    SimulatorProcess bridged;
    ASSERT_TRUE(bridged.start({"--devices", "2", "--interface-address", adapterAddress(0),
                               "--interface-address", adapterAddress(1)}));
    startOnAllAdapters();
    const std::vector<DeviceRecord> records = listedRecords();
    ASSERT_EQ(records.size(), 2u);
    for (const DeviceRecord& record : records) {
        EXPECT_TRUE(answeredOnSeveral(record.answeredOn));
        EXPECT_EQ(joinAdapterNames(namesOf(record)), "zelkadapter0 and zelkadapter1");
    }
}

TEST_F(AllAdapters, AnAdapterWithoutMulticastOrCarrierIsSkippedAndSaysWhy) {
    startSimulators();
    ip("link set zelkadapter0 multicast off");
    // A veth whose peer is down has no carrier.
    ip("link add zelkadapter9 type veth peer name zelkadapter8");
    ip("addr add 10.200.9.1/24 dev zelkadapter9");
    ip("link set zelkadapter9 up");
    // Uses std::system directly and ignores the results, since the link may already be gone when
    // this runs. Deleting one end of a veth pair removes the other end as well.
    const auto restore = [] {
        std::system("ip link set zelkadapter0 multicast on");
        std::system("ip link del zelkadapter9 2>/dev/null");
    };
    // The destructor puts the links back on every way out of the test, including an early return
    // from a failed ASSERT; otherwise the following tests would run with the changed adapters.
    struct Restore {
        decltype(restore) run;
        ~Restore() { run(); }
    } restoreAtEnd{restore};

    std::map<std::string, std::string> problems;
    for (const InterfaceState& state : readInterfaces())
        problems[state.name] = adapterProblemText(adapterProblem(state));
    EXPECT_EQ(problems["zelkadapter0"], "no multicast");
    EXPECT_EQ(problems["zelkadapter9"], "no carrier");
    EXPECT_EQ(problems["lo"], "loopback");
    EXPECT_EQ(problems["zelkadapter1"], "");

    startOnAllAdapters();
    const std::vector<AdapterPassStats> adapters = testAdapters(lastDiscoveryPassStats());
    // m_adapters was counted before the changes, so it still includes zelkadapter0 and never
    // included zelkadapter9. One adapter fewer remains, and with it two devices fewer.
    ASSERT_EQ(adapters.size(), static_cast<std::size_t>(m_adapters - 1));
    for (const AdapterPassStats& adapter : adapters) {
        EXPECT_NE(adapter.name, "zelkadapter0");
        EXPECT_NE(adapter.name, "zelkadapter9");
    }
    EXPECT_EQ(getDeviceCount(), 2 * (m_adapters - 1));
}

// Each simulator drops the first two requests it gets and answers the third, so a search with
// fewer than three requests for each adapter would find nothing.
TEST_F(AllAdapters, RepeatedRequestsFindTheDevicesBehindALossyLink) {
    startSimulators({"--drop-requests", "2"});
    // The first value is the number of requests sent through each adapter; it has to be set before
    // the worker starts its pass.
    setDiscoveryOptions({3, 0, 0});
    startOnAllAdapters();
    EXPECT_EQ(getDeviceCount(), 2 * m_adapters);
    for (const AdapterPassStats& adapter : lastDiscoveryPassStats().adapters)
        EXPECT_EQ(adapter.requestsSent, 3);
    for (const auto& sim : m_sims) {
        // Dropped requests are logged as well, so three lines with two of them dropped leave one
        // request that was answered.
        EXPECT_EQ(loggedLines(*sim, " dropped").size(), 2u);
        EXPECT_EQ(loggedLines(*sim, "DiscoveryRequest").size(), 3u);
    }
}

TEST_F(AllAdapters, TheReplyPortIsBoundAndAPortHeldElsewhereIsReported) {
    startSimulators();
    // The second value is the local port that the requests leave from and the replies come back
    // to.
    setDiscoveryOptions({1, 40123, 0});
    startOnAllAdapters();
    EXPECT_EQ(getDeviceCount(), 2 * m_adapters);
    for (int k = 0; k < m_adapters; ++k)
        EXPECT_EQ(loggedLines(*m_sims[k], "recv " + adapterAddress(k) + ":40123 ").size(), 1u);
    EXPECT_FALSE(lastWorkerPassEnd().replyPortFailure);
    // A second worker can be started in the same test only after the first has ended and its state
    // has been reset, so the order of these three steps matters.
    stopDiscoveryWorker();
    ASSERT_TRUE(waitForDiscoveryWorkerEnd(30s));
    resetDiscoveryWorkerForTest();

    // Another program on the port: the search goes on through any port and says so.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    // Bound to the wildcard address and without address reuse, this socket blocks the port for
    // every local address, so the worker's bind fails on each adapter.
    const sockaddr_in any = makeAddress(htonl(INADDR_ANY), 40124);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    setDiscoveryOptions({1, 40124, 0});
    // The list outlives the worker. Without emptying it, the devices of the first search would
    // satisfy the count below even if the second search found none.
    emptyDeviceList();
    startOnAllAdapters();
    const auto failure = lastWorkerPassEnd().replyPortFailure;
    // Fatal, because the lines below read the value inside the optional.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->port, 40124);
    EXPECT_EQ(failure->systemError, EADDRINUSE);
    EXPECT_EQ(getDeviceCount(), 2 * m_adapters);
    ::close(holder);
}

}  // namespace
}  // namespace zelk::test
