// The Configure action on the real main window, against simulated devices: the Set IP
// Address dialog first for a device without an address, the probe, the browser launch
// (recorded by the framework's hooks), and the device it keeps to while rows are rebuilt.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/discovery_worker.h"
#include "platform/wait_cursor.h"
#include "registry/device_list.h"
#include "set_address_fixture.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

void typeNewAddress(CSetAddressDlg& dlg) {
    dlg.m_ipAddressCtrl.SetAddress(127, 1, 0, 9);
    dlg.m_subnetMaskCtrl.SetAddress(255, 0, 0, 0);
    dlg.m_gatewayCtrl.SetAddress(127, 0, 0, 1);
}

using ConfigureAction = DialogsOverSockets;

TEST_F(ConfigureAction, ADeviceWithAnAddressOpensItsPagesOrTellsWhereToGo) {
    struct Case {
        bool browserStarts;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {true, {}},
        {false,
         {"Configuring the properties requires a browser such as Internet Explorer or Netscape, "
          "but a browser could not be found. If you do have a browser you can enter the "
          "following address yourself to configure the device: http://127.1.0.1."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browserStarts ? "browser starts" : "no browser");
        ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}, 1));
        m_hooks->setUrlOpenResult(c.browserStarts);
        clickButton(*m_main, IDC_CONFIGURE);
        EXPECT_TRUE(m_hooks->unansweredModals().empty())
            << "no dialog for a device with an address";
        EXPECT_THAT(m_hooks->openedUrls(), ElementsAre("http://127.1.0.1"));
        std::vector<std::string> shown;
        for (const ShownBox& box : m_boxes) {
            shown.push_back(box.record.text);
            EXPECT_TRUE(box.ownedByMainWindow);
            EXPECT_EQ(box.record.caption, kProductTitle);
        }
        EXPECT_EQ(shown, c.boxes);
        // The probe made its connection; nothing was sent to the device.
        EXPECT_EQ(logged("connection from").size(), 1u);
        EXPECT_TRUE(logged("SetAddressRequest").empty());
    }
}

TEST_F(ConfigureAction, ADeviceWithoutAnAddressIsGivenOneFirstAndItsNewAddressIsOpened) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0")}, 1));
    answerSetAddress(typeNewAddress);
    clickButton(*m_main, IDC_CONFIGURE);
    EXPECT_TRUE(m_lastSucceeded);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_THAT(m_hooks->openedUrls(), ElementsAre("http://127.1.0.9"));
    EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
}

TEST_F(ConfigureAction, NothingHappensWithoutADeviceOrWhenTheDialogEndsWithoutSuccess) {
    struct Case {
        const char* what;
        std::vector<json> devices;
        int rows;
        std::function<void(DialogsOverSockets&)> answer;
        std::size_t requests;
    };
    json locked = simDevice(1, "0.0.0.0");
    locked["password"] = "tern-42";
    const Case cases[] = {
        {"no device found", {}, 0, nullptr, 0},
        {"the dialog cancelled",
         {simDevice(1, "0.0.0.0")},
         1,
         [](DialogsOverSockets& t) {
             t.answerSetAddress([](CSetAddressDlg& dlg) { clickDlgButton(dlg, IDCANCEL); });
         },
         0},
        {"refused, the password dialog cancelled",
         {locked},
         1,
         [](DialogsOverSockets& t) {
             t.answerPassword(nullptr);
             t.answerSetAddress(typeNewAddress);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start(c.devices, c.rows));
        if (c.answer) c.answer(*this);
        clickButton(*m_main, IDC_CONFIGURE);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_TRUE(m_hooks->openedUrls().empty());
        EXPECT_TRUE(m_hooks->unansweredModals().empty());
        EXPECT_EQ(logged("SetAddressRequest").size(), c.requests);
        EXPECT_TRUE(logged("connection from").empty());
    }
}

// Once from the dialog after its probe, once from the action after its own; both under the
// wait cursor, and no browser.
TEST_F(ConfigureAction, ADeviceSilentAtItsNewAddressIsReportedTwice) {
    json device = simDevice(1, "0.0.0.0");
    device["web"] = "refuse";
    ASSERT_TRUE(start({device}, 1));
    answerSetAddress(typeNewAddress);
    clickButton(*m_main, IDC_CONFIGURE);
    EXPECT_TRUE(m_lastSucceeded);
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const ShownBox& box : m_boxes) {
        EXPECT_EQ(box.record.text, "The device is not responding.");
        EXPECT_GT(box.waitCursorDepth, 0);
    }
    EXPECT_TRUE(m_boxes[0].ownedBySetAddressDlg);
    EXPECT_TRUE(m_boxes[1].ownedByMainWindow);
    EXPECT_TRUE(m_hooks->openedUrls().empty());
    EXPECT_EQ(waitCursorDepth(), 0);
}

// A device given 0.0.0.0 has no address to probe or open. On this platform a connection to
// 0.0.0.0 reaches this host, here the device at 127.0.0.1, whose page must stay untouched.
TEST_F(ConfigureAction, AnAddressOfZeroIsNeitherProbedNorOpened) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0"), simDevice(2, "127.0.0.1", "this host")}, 2));
    ASSERT_EQ(rowsOf(*m_main)[0].mac, macText(1));
    answerSetAddress([](CSetAddressDlg& dlg) {
        dlg.m_ipAddressCtrl.ClearAddress();
        dlg.m_subnetMaskCtrl.ClearAddress();
        dlg.m_gatewayCtrl.ClearAddress();
    });
    clickButton(*m_main, IDC_CONFIGURE);
    EXPECT_TRUE(m_lastSucceeded);
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const ShownBox& box : m_boxes) EXPECT_EQ(box.record.text, "The device is not responding.");
    EXPECT_TRUE(m_hooks->openedUrls().empty());
    EXPECT_TRUE(logged("connection from").empty());
}

// While the dialog is open, a rebuild puts another device at the selected row (or none):
// g_selectedDevice changes under the dialog, and still the settings reach the device it
// shows, and Configure opens that device's new address.
TEST_F(ConfigureAction, ARebuildDuringTheDialogChangesNeitherTheDeviceSetNorTheAddressOpened) {
    struct Case {
        const char* what;
        std::function<void()> rebuild;
        bool otherSelected;
    };
    const Case cases[] = {
        {"another device at the selected row",
         // No address either, and the lower MAC: it sorts before the device shown.
         [] { addOrReplaceDevice(makeDevice(1, "0.0.0.0", "newcomer", 3)); }, true},
        {"no row at all", [] { emptyDeviceList(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json newcomer = simDevice(1, "0.0.0.0", "newcomer", 3);
        newcomer["answer_discovery"] = false;
        ASSERT_TRUE(start({simDevice(2, "0.0.0.0", "shown", 5), newcomer}, 1));
        ASSERT_EQ(rowsOf(*m_main)[0].mac, macText(2));
        std::string selectedDuring;
        std::uint32_t selectedIpAfterOk = 0;
        answerSetAddress([&](CSetAddressDlg& dlg) {
            c.rebuild();
            // As the worker does after it stores a reply.
            m_main->PostMessage(UpdateDiscovery);
            EXPECT_TRUE(waitUntil([&] {
                return c.otherSelected ? g_selectedDevice && g_selectedDevice->mac[5] == 1
                                       : rowsOf(*m_main).empty();
            })) << "the rebuild did not come";
            selectedDuring = g_selectedDevice ? macText(g_selectedDevice->mac[5]) : "(none)";
            EXPECT_EQ(dlg.m_macText.str(), macText(2));
            typeNewAddress(dlg);
            clickDlgButton(dlg, IDOK);
            selectedIpAfterOk = g_selectedDevice ? g_selectedDevice->ip : 0;
        });
        clickButton(*m_main, IDC_CONFIGURE);
        EXPECT_TRUE(m_lastSucceeded);
        EXPECT_TRUE(m_boxes.empty());
        if (c.otherSelected) {
            EXPECT_EQ(selectedDuring, macText(1));
            // The other device's record was not given the typed addresses.
            EXPECT_EQ(selectedIpAfterOk, 0u);
        }
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0], HasSubstr("mac=" + macText(2)));
        EXPECT_THAT(deviceState(2), HasSubstr("ip=127.1.0.9"));
        EXPECT_THAT(deviceState(1), HasSubstr("ip=0.0.0.0"));
        EXPECT_THAT(m_hooks->openedUrls(), ElementsAre("http://127.1.0.9"));
    }
}

}  // namespace
}  // namespace zelk::test
