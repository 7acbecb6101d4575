// A search whose adapter went during it: the status line names the adapter, not a firewall.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QTest>

#include "ui/discovery_bridge.h"
#include "ui/main_window.h"
#include "ui/status_line.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

// Hand-made search results go to a real MainWindow, and the text of its status line is read back
// straight after each one. The adapter() helper fills the stats of one adapter, passThrough()
// joins those stats and a device list into a PassResult, and the test hands that to
// showPassResult(). One window serves all the cases in turn, so what a case leaves on the status
// line is still there when the next begins.
PassResult passThrough(std::vector<AdapterPassStats> adapters,
                       const std::vector<DeviceRecord>& devices) {
    PassResult result;
    result.devices = std::make_shared<const std::vector<DeviceRecord>>(devices);
    result.clears = currentClears();
    result.stats.adapters = std::move(adapters);
    return result;
}

AdapterPassStats adapter(const char* name, const char* address, AdapterLoss lost) {
    AdapterPassStats stats;
    // Both adapters of a pass get index 0, so only name, address and loss tell them apart.
    stats.adapterIndex = 0;
    stats.name = name;
    stats.hostOrder = ntohl(inet_addr(address));
    stats.lost = lost;
    return stats;
}

TEST(AdapterLossWindow, TheStatusLineNamesTheAdapterThatWentInsteadOfTheFirewall) {
    emptyDeviceList();
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        AdapterLoss loss;
        std::vector<DeviceRecord> devices;
        const char* said;
    };
    const Case cases[] = {
        {AdapterLoss::Removed, {}, "The adapter zelkadapter1 went away during the search."},
        {AdapterLoss::NoCarrier, {}, "The adapter zelkadapter1 lost its link during the search."},
        {AdapterLoss::AddressGone,
         {},
         "The adapter zelkadapter1 lost its address 10.200.1.1 during the search."},
        // Also beside the devices found before it went.
        {AdapterLoss::Down,
         {testDevice(1, "127.1.0.1", "Hall", 1)},
         "The adapter zelkadapter1 went down during the search."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Only the last case has a device, so this runs once, while the AddressGone sentence of
        // the case before is still shown; placed first, it would have no sentence to clear.
        if (!c.devices.empty()) {
            // The pass after one whose adapter went, through adapters that stay: the
            // sentence goes and the usual hint is back.
            window.showPassResult(
                passThrough({adapter("zelkadapter0", "10.200.0.1", AdapterLoss::None)}, {}));
            const std::string status = window.statusLine()->text().toStdString();
            EXPECT_EQ(status.find("during the search"), std::string::npos) << status;
            EXPECT_NE(status.find("firewall"), std::string::npos) << status;
        }
        window.showPassResult(passThrough({adapter("zelkadapter0", "10.200.0.1", AdapterLoss::None),
                                           adapter("zelkadapter1", "10.200.1.1", c.loss)},
                                          c.devices));
        const std::string status = window.statusLine()->text().toStdString();
        EXPECT_NE(status.find(c.said), std::string::npos) << status;
        EXPECT_EQ(status.find("firewall"), std::string::npos) << status;
        // The adapter that stayed must not be blamed; "went" matches both "went away" and "went
        // down".
        EXPECT_EQ(status.find("zelkadapter0 went"), std::string::npos) << status;
    }
    // The window is a local of this test, so the bridge has to let go of it before it is
    // destroyed.
    discoveryBridge().setWindow(nullptr);
}

}  // namespace
}  // namespace zelk::test
