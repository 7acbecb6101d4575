// The Set IP Address and Enter Password dialogs on the real windows, against simulated
// devices: what they show, what reaches the wire, and every outcome of an OK.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>

#include "platform/wait_cursor.h"
#include "registry/device_list.h"
#include "set_address_fixture.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

using ::testing::HasSubstr;

constexpr char kFailedCode1[] =
    "Failed to set IP address.\n\nThe device may not support remote ip setting.  Upgrade "
    "firmware and try again.\n\nError code: 1";

DWORD hostOrder(const char* dotted) {
    return ntohl(inet_addr(dotted));
}

// The new settings every test types unless it says otherwise.
void typeNewSettings(CSetAddressDlg& dlg) {
    dlg.m_ipAddressCtrl.SetAddress(hostOrder("127.1.0.9"));
    dlg.m_subnetMaskCtrl.SetAddress(hostOrder("255.255.0.0"));
    dlg.m_gatewayCtrl.SetAddress(hostOrder("127.1.0.254"));
}

const char kNewSettingsLogged[] = "ip=127.1.0.9 mask=255.255.0.0 gw=127.1.0.254";

std::string labelText(CDialog& dialog, int id) {
    auto* label = qobject_cast<QLabel*>(controlWidget(dialog, id));
    return label ? label->text().toStdString() : "(no label)";
}

using SetAddressDialog = DialogsOverSockets;

TEST_F(SetAddressDialog, ADeviceWithoutAnAddressIsShownTakesItWithoutFollowUpAndIsSearchedAgain) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0", "fresh", 5)}, 1));
    const DeviceRecord shownRecord = *g_selectedDevice;
    bool checked = false;
    answerSetAddress([&](CSetAddressDlg& dlg) {
        const std::string model = modelName(shownRecord);
        EXPECT_EQ(dlg.GetWindowText().str(), "Set " + model + " IP Address");
        EXPECT_EQ(labelText(dlg, IDC_PRODUCT_TEXT), model);
        EXPECT_EQ(labelText(dlg, IDC_MAC_TEXT), "02:5A:00:00:00:01");
        EXPECT_TRUE(dlg.m_hadNoAddress);
        // Zero is set like any other value: the fields show 0, they are not blank.
        DWORD ip = 1;
        EXPECT_EQ(dlg.m_ipAddressCtrl.GetAddress(ip), 4);
        EXPECT_EQ(ip, 0u);
        typeNewSettings(dlg);
        checked = true;
    });
    // Through the main window's button, as the user opens it.
    clickButton(*m_main, IDC_SET_IP);
    ASSERT_TRUE(checked);
    EXPECT_TRUE(m_lastSucceeded);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_hooks->unansweredModals().empty());

    const auto requests = logged("SetAddressRequest");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0], HasSubstr("mac=02:5A:00:00:00:01 " + std::string(kNewSettingsLogged) +
                                       " password-length=4 password-match=yes"));
    EXPECT_TRUE(logged("FollowUpRequest").empty());
    EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
    // The probe answered: the list was emptied and searched again.
    EXPECT_TRUE(m_sim.waitForLine("DiscoveryRequest", std::chrono::seconds(10), m_from));
    EXPECT_TRUE(waitUntil([&] {
        const auto rows = rowsOf(*m_main);
        return rows.size() == 1 && rows[0].ip == "127.1.0.9";
    }));
}

TEST_F(SetAddressDialog,
       ADeviceWithAnAddressShowsItInHostOrderAndGetsAFollowUpWithTheSamePassword) {
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}, 1));
    const auto outcome = runSetAddress([](CSetAddressDlg& dlg) {
        EXPECT_FALSE(dlg.m_hadNoAddress);
        DWORD ip = 0, mask = 0, gateway = 0;
        dlg.m_ipAddressCtrl.GetAddress(ip);
        dlg.m_subnetMaskCtrl.GetAddress(mask);
        dlg.m_gatewayCtrl.GetAddress(gateway);
        EXPECT_EQ(ip, 0x7F010001u);
        EXPECT_EQ(mask, 0xFF000000u);
        EXPECT_EQ(gateway, 0x7F000001u);
        typeNewSettings(dlg);
    });
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_TRUE(m_boxes.empty());
    const auto followUps = logged("FollowUpRequest");
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_THAT(followUps[0], HasSubstr("password-length=4 password-match=yes"));
    EXPECT_THAT(deviceState(1), HasSubstr(kNewSettingsLogged));
}

TEST_F(SetAddressDialog, TheFieldsAreSentAsTypedBlankAsZeroAndAllOnesAsTheirOwnAddress) {
    struct Case {
        std::function<void(CSetAddressDlg&)> fill;
        std::string logged;
    };
    const Case cases[] = {
        {[](CSetAddressDlg& dlg) {
             dlg.m_ipAddressCtrl.ClearAddress();
             dlg.m_subnetMaskCtrl.ClearAddress();
             dlg.m_gatewayCtrl.ClearAddress();
         },
         "ip=0.0.0.0 mask=0.0.0.0 gw=0.0.0.0"},
        {[](CSetAddressDlg& dlg) {
             dlg.m_ipAddressCtrl.SetAddress(255, 255, 255, 255);
             dlg.m_subnetMaskCtrl.SetAddress(255, 255, 255, 255);
             dlg.m_gatewayCtrl.SetAddress(255, 255, 255, 255);
         },
         "ip=255.255.255.255 mask=255.255.255.255 gw=255.255.255.255"},
        // A gateway outside the subnet and a mask with holes are not refused either.
        {[](CSetAddressDlg& dlg) {
             dlg.m_ipAddressCtrl.SetAddress(127, 1, 0, 9);
             dlg.m_subnetMaskCtrl.SetAddress(255, 0, 255, 0);
             dlg.m_gatewayCtrl.SetAddress(10, 0, 0, 1);
         },
         "ip=127.1.0.9 mask=255.0.255.0 gw=10.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}, 1));
        const auto outcome = runSetAddress(c.fill);
        EXPECT_EQ(outcome.result, IDOK);
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0], HasSubstr(c.logged));
    }
}

TEST_F(SetAddressDialog, CancelSendsNothingAndLeavesTheRecordAsItWas) {
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}, 1));
    const auto outcome = runSetAddress([](CSetAddressDlg& dlg) {
        typeNewSettings(dlg);
        clickDlgButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(outcome.result, IDCANCEL);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(logged("SetAddressRequest").empty());
    ASSERT_TRUE(g_selectedDevice);
    EXPECT_EQ(g_selectedDevice->ip, inet_addr("127.1.0.1"));
    EXPECT_EQ(g_selectedDevice->mask, inet_addr("255.0.0.0"));
}

// The typed password reaches the wire exactly, byte for byte (the simulator never logs
// it, so its match with the device's password is what is checked), in the retry and in its
// follow-up; an empty one is sent empty, and one longer than the length byte carries is
// cut to its first 255 bytes.
TEST_F(SetAddressDialog, AfterARefusalTheTypedPasswordIsSentExactlyAndAccepted) {
    struct Case {
        std::string typed;
        std::string devicePassword;
    };
    const Case cases[] = {
        {"tern-42 <b>%s", "tern-42 <b>%s"},
        {"", ""},
        {std::string(300, 'k'), std::string(255, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + std::to_string(c.typed.size()) + " bytes");
        json device = simDevice(1, "127.1.0.1");
        device["password"] = c.devicePassword;
        device["expect_password"] = c.devicePassword;
        ASSERT_TRUE(start({device}, 1));
        answerPassword(c.typed.c_str());
        const auto outcome = runSetAddress(typeNewSettings);
        EXPECT_EQ(outcome.result, IDOK);
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_TRUE(m_hooks->unansweredModals().empty());

        const std::string sent = "password-length=" + std::to_string(c.devicePassword.size()) +
                                 " password-match=yes password-expected=yes";
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_THAT(requests[0], HasSubstr("password-length=4 password-match=no"));
        EXPECT_THAT(requests[1], HasSubstr(sent));
        const auto followUps = logged("FollowUpRequest");
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_THAT(followUps[0], HasSubstr(sent));
        EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
    }
}

TEST_F(SetAddressDialog, ARefusalWithThePasswordDialogCancelledEndsQuietly) {
    json device = simDevice(1, "127.1.0.1");
    device["password"] = "tern-42";
    ASSERT_TRUE(start({device}, 1));
    answerPassword(nullptr);
    const auto outcome = runSetAddress(typeNewSettings);
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
    // No probe, no new search: the device's page saw no connection and the rows stay.
    EXPECT_TRUE(logged("connection from").empty());
    EXPECT_TRUE(logged("DiscoveryRequest").empty());
    EXPECT_EQ(getDeviceCount(), 1);
    EXPECT_EQ(rowsOf(*m_main).size(), 1u);
}

// Every failure shows its box, owned by the dialog and under the wait cursor; the device's
// message is shown exactly as it came, never read as markup or as a format.
TEST_F(SetAddressDialog, FailuresShowTheirCodeAndTheDevicesMessageAsItCame) {
    struct Case {
        const char* what;
        json changes;       // on the simulated device
        const char* typed;  // the password typed after a refusal; null: none is asked for
        std::string text;
    };
    const Case cases[] = {
        {"retry refused without a message",
         {{"password", "tern-42"}},
         "wrong",
         "Failed to set IP address. Error code: 4\nMessage from device: "},
        {"retry refused with a message",
         {{"password", "tern-42"}, {"refuse_message", "<b>Locked</b> %s %n %d\tend"}},
         "wrong",
         "Failed to set IP address. Error code: 4\nMessage from device: <b>Locked</b> %s %n "
         "%d\tend"},
        {"no reply", {{"set_address", "silent"}}, nullptr, kFailedCode1},
        {"a reply with a bad status",
         {{"set_address", "bad-status"}},
         nullptr,
         "Failed to set IP address.\n\nThe device may not support remote ip setting.  Upgrade "
         "firmware and try again.\n\nError code: 3"},
        {"retry accepted, its follow-up unanswered",
         {{"password", "tern-42"}, {"follow_up", "silent"}},
         "tern-42",
         kFailedCode1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json device = simDevice(1, "127.1.0.1");
        device.update(c.changes);
        ASSERT_TRUE(start({device}, 1));
        if (c.typed) answerPassword(c.typed);
        std::uint32_t kept = 0;
        const auto outcome = runSetAddress([&](CSetAddressDlg& dlg) {
            typeNewSettings(dlg);
            clickDlgButton(dlg, IDOK);
            kept = dlg.device()->ip;
        });
        EXPECT_EQ(outcome.result, IDOK);
        EXPECT_FALSE(outcome.succeeded);
        // A password dialog that was not expected would be recorded as unanswered.
        EXPECT_TRUE(m_hooks->unansweredModals().empty());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].record.text, c.text);
        EXPECT_EQ(m_boxes[0].record.caption, kProductTitle);
        EXPECT_EQ(m_boxes[0].record.type, MB_OK);
        EXPECT_TRUE(m_boxes[0].ownedBySetAddressDlg);
        EXPECT_GT(m_boxes[0].waitCursorDepth, 0);
        EXPECT_TRUE(logged("connection from").empty());
        EXPECT_EQ(getDeviceCount(), 1);
        // The records keep the typed addresses after a failure.
        EXPECT_EQ(kept, inet_addr("127.1.0.9"));
        ASSERT_TRUE(g_selectedDevice);
        EXPECT_EQ(g_selectedDevice->ip, inet_addr("127.1.0.9"));
    }
}

TEST_F(SetAddressDialog, ADeviceThatTookTheSettingsButDoesNotAnswerIsReportedAndKeptInTheList) {
    json device = simDevice(1, "127.1.0.1");
    device["web"] = "refuse";
    device["apply_on"] = "set-address";
    ASSERT_TRUE(start({device}, 1));
    const auto outcome = runSetAddress(typeNewSettings);
    EXPECT_EQ(outcome.result, IDOK);
    EXPECT_TRUE(outcome.succeeded);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].record.text, "The device is not responding.");
    EXPECT_TRUE(m_boxes[0].ownedBySetAddressDlg);
    EXPECT_GT(m_boxes[0].waitCursorDepth, 0);
    EXPECT_EQ(waitCursorDepth(), 0);
    EXPECT_TRUE(logged("DiscoveryRequest").empty());
    EXPECT_EQ(getDeviceCount(), 1);
    EXPECT_EQ(rowsOf(*m_main).size(), 1u);
}

}  // namespace
}  // namespace zelk::test
