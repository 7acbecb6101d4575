// An adapter that goes away, down or loses its address while a search or an assignment
// runs through it, on adapters the tests make and take away themselves.
#include <gtest/gtest.h>

#include <future>

#include "engine_netns_fixture.h"
#include "net/adapter_loss.h"
#include "net/discovery_pass.h"
#include "net/search_sockets.h"
#include "protocol/reply_decoder.h"
#include "support/temporary_adapter.h"

namespace zelk::test {
namespace {

class AdapterLossOverSockets : public EngineOverSockets {
  protected:
    void TearDown() override {
        // The sockets go before the base fixture takes down what it set up.
        closeSockets();
        EngineOverSockets::TearDown();
    }
    // Between the cases of one test.
    void closeSockets() {
        {
            // Withdrawn under the lock first and closed after: the other way round, the published
            // set would for a moment name closed descriptors, whose numbers the system may hand
            // out again.
            std::lock_guard lock(g_deviceLock);
            publishSearchSockets(SearchSockets{});
        }
        closeSearchSockets(m_sockets);
        emptyDeviceList();
    }

    void openOn(const TemporaryAdapter& adapter) {
        // The result converts to true on failure, hence ASSERT_FALSE.
        ASSERT_FALSE(openSearchSockets(adapter.hostOrder(), 0, m_sockets));
        ASSERT_EQ(m_sockets.sockets.size(), 1u);
        std::lock_guard lock(g_deviceLock);
        publishSearchSockets(m_sockets);
    }

    SearchSockets m_sockets;
};

TEST_F(AdapterLossOverSockets, APassNamesTheAdapterThatWentDuringIt) {
    // 20 replies 50 ms apart: the adapter goes once the first is stored, the rest are lost.
    for (const AdapterChange& change : kAdapterChanges) {
        SCOPED_TRACE(change.said);
        TemporaryAdapter adapter(5);
        SimulatorProcess sim;
        ASSERT_TRUE(startBehind(sim, adapter, {"--devices", "20", "--spacing-ms", "50"}));
        openOn(adapter);
        // Counted before the pass starts, so that posts from earlier cases are not taken for the
        // first reply of this one.
        const int updates = m_ui.postCount(UpdateDiscovery);
        // The pass blocks this thread until it ends, so the adapter has to be changed from
        // another. With 20 replies 50 ms apart there is about a second in which to do it.
        auto takenAway = std::async(std::launch::async, [&] {
            return m_ui.waitForPosts(UpdateDiscovery, updates + 1) && adapter.apply(change.change);
        });
        runDiscoveryPass(m_sockets.sockets);
        // Waits for the helper and makes sure the change really took place; without that the
        // checks below would prove nothing.
        ASSERT_TRUE(takenAway.get());

        const DiscoveryPassStats stats = lastDiscoveryPassStats();
        ASSERT_EQ(stats.adapters.size(), 1u);
        EXPECT_EQ(stats.adapters[0].name, adapter.name());
        EXPECT_STREQ(adapterLossText(stats.adapters[0].lost), change.said);
        // The change waited for one stored reply, so there is at least one; how many more slip in
        // depends on timing.
        EXPECT_GE(stats.stored, 1u);
        closeSockets();
    }
}

TEST_F(AdapterLossOverSockets, APassThroughAnAdapterThatStaysSaysNothingLost) {
    TemporaryAdapter adapter(5);
    ASSERT_TRUE(startBehind(m_sim, adapter, {"--devices", "3"}));
    openOn(adapter);
    runDiscoveryPass(m_sockets.sockets);
    const DiscoveryPassStats stats = lastDiscoveryPassStats();
    ASSERT_EQ(stats.adapters.size(), 1u);
    // The counterpart to the test above: with the adapter left alone, all three replies are stored
    // and no loss is reported.
    EXPECT_EQ(stats.adapters[0].lost, AdapterLoss::None);
    EXPECT_EQ(stats.stored, 3u);
}

TEST_F(AdapterLossOverSockets, AnAssignmentWhoseAdapterWentIsANetworkErrorNamingIt) {
    // A silent device: in this namespace an answer would still reach an address of a down
    // interface, which on a real network it would not.
    for (const AdapterChange& change : kAdapterChanges) {
        SCOPED_TRACE(change.said);
        TemporaryAdapter adapter(6);
        SimulatorProcess sim;
        ASSERT_TRUE(startBehind(sim, adapter, {"--devices", "1", "--set-address", "silent"}));
        openOn(adapter);
        runDiscoveryPass(m_sockets.sockets);
        const std::vector<DeviceRecord> found = listedRecords();
        ASSERT_EQ(found.size(), 1u);

        const std::size_t from = sim.lineCount();
        // Set up before assignAddress is called, because that call returns only once the outcome
        // is known.
        auto takenAway = applyAfter(sim, "SetAddressRequest", adapter, change.change);
        // The MAC and the address the device answered on come from the record just found, which
        // ties the assignment to the adapter under test.
        const AddressSettings settings{netIp("127.9.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                       found[0].mac, found[0].answeredOn};
        char message[kMessageBufferSize] = "";
        LostAdapter lost;
        EXPECT_EQ(assignAddress(settings, nullptr, message, 0, nullptr, nullptr, &lost),
                  ReplyResult::NetworkError);
        ASSERT_TRUE(takenAway.get());
        EXPECT_EQ(lost.name, adapter.name());
        EXPECT_EQ(lost.hostOrder, adapter.hostOrder());
        EXPECT_STREQ(adapterLossText(lost.loss), change.said);
        // The simulator's log has grown since the mark, which tells this case from a request that
        // never got out.
        EXPECT_GT(sim.lineCount(), from);
        closeSockets();
    }
}

TEST_F(AdapterLossOverSockets, ARequestThroughAnAdapterAlreadyGoneFailsWithoutTheWait) {
    EngineTimings timings = engineTimings();
    // Long enough that waiting it out could not be mistaken for failing at once: the limit checked
    // below is 5 s.
    timings.replyWait = 10s;
    setEngineTimings(timings);
    TemporaryAdapter adapter(6);
    ASSERT_TRUE(startBehind(m_sim, adapter, {"--devices", "1"}));
    openOn(adapter);
    runDiscoveryPass(m_sockets.sockets);
    const std::vector<DeviceRecord> found = listedRecords();
    ASSERT_EQ(found.size(), 1u);
    // Removed only after the pass, so the record still points to this adapter and the sockets
    // opened on it are still published.
    ASSERT_TRUE(adapter.apply(TemporaryAdapter::Change::Remove));

    const AddressSettings settings{netIp("127.9.0.9"), netIp("255.0.0.0"), netIp("127.0.0.1"),
                                   found[0].mac, found[0].answeredOn};
    char message[kMessageBufferSize] = "";
    LostAdapter lost;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(assignAddress(settings, nullptr, message, 0, nullptr, nullptr, &lost),
              ReplyResult::NetworkError);
    // Far below the 10 s wait, however loaded the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(lost.loss, AdapterLoss::Removed);
}

}  // namespace
}  // namespace zelk::test
