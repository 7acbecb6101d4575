// Set IP Address... through DeviceActions, on the real dialogs against simulated devices:
// what the dialog shows, what reaches the wire, and every outcome (the passwords and
// Configure... have files of their own).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "actions_fixture.h"
#include "device_actions_cases.h"
#include "engine_test_support.h"
#include "journal/change_journal.h"
#include "protocol/address_text.h"
#include "registry/device_list.h"
#include "settings/settings_path.h"
#include "support/hostile_responder.h"
#include "support/neighbour_host.h"
#include "support/raw_sockets.h"
#include "support/settings_file_cases.h"
#include "ui/address_edit.h"
#include "ui/browser_opener.h"
#include "ui/password_dialog.h"

namespace zelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(DeviceActionsTest, ADeviceWithoutAnAddressTakesOneWithoutFollowUpAndIsSearchedAgain) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0", "fresh")}));
    const DeviceRecord device = found(1);
    std::vector<bool> busyChanges;
    QObject::connect(m_actions.get(), &DeviceActions::busyChanged,
                     [&](bool busy) { busyChanges.push_back(busy); });
    answerSetAddress([&](SetAddressDialog& dialog) {
        const std::string model = modelName(device);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Set " + model + " IP Address");
        std::vector<std::string> labels;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        EXPECT_THAT(labels, ::testing::IsSupersetOf({model, macText(1), std::string("Product: "),
                                                     std::string("MAC Address:")}));
        // A zero address is shown like any other, and the IP field has the focus.
        EXPECT_EQ(dialog.ipAddressEdit()->text(), "0.0.0.0");
        EXPECT_EQ(dialog.gatewayEdit()->text(), "0.0.0.0");
        EXPECT_EQ(dialog.focusWidget(), dialog.ipAddressEdit());
        // One action at a time: a second one asked for meanwhile is ignored.
        EXPECT_TRUE(m_actions->busy());
        // Called from inside the first action's dialog. Had it started an action of its own, the
        // checks below would show it: they expect busy to go on and off once and a single
        // SetAddressRequest.
        m_actions->setIpAddress(device);
        typeNewSettings(dialog);
    });
    m_actions->setIpAddress(device);

    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
    EXPECT_FALSE(m_actions->busy());
    EXPECT_THAT(busyChanges, ElementsAre(true, false));
    const auto requests = logged("SetAddressRequest");
    ASSERT_EQ(requests.size(), 1u);
    // The simulator logs how the password compared, not the password, so a length of 4 with a
    // match shows that the right one was sent although none was typed.
    EXPECT_THAT(requests[0], HasSubstr("mac=" + macText(1) + " " + kNewSettingsLogged +
                                       " password-length=4 password-match=yes"));
    EXPECT_TRUE(logged("FollowUpRequest").empty());
    EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
    // The search that verified the change is the window's new list.
    EXPECT_EQ(m_searchRestarts, 1);
    EXPECT_TRUE(m_sim.waitForLine("DiscoveryRequest", std::chrono::seconds(10), m_from));
}

TEST_F(DeviceActionsTest, ADeviceWithAnAddressShowsItAndGetsAFollowUpWithTheSamePassword) {
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}));
    answerSetAddress([](SetAddressDialog& dialog) {
        EXPECT_EQ(dialog.ipAddressEdit()->text(), "127.1.0.1");
        // simDevice was given no mask or gateway, so these two are the values it fills in itself;
        // a change to them has to be followed here.
        EXPECT_EQ(dialog.subnetMaskEdit()->text(), "255.0.0.0");
        EXPECT_EQ(dialog.gatewayEdit()->text(), "127.0.0.1");
        typeNewSettings(dialog);
    });
    m_actions->setIpAddress(found(1));
    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
    // This text is looked for in the follow-up, where the first test finds it in the
    // SetAddressRequest: a device that already has an address needs the password there too.
    expectDeviceOneTookTheNewSettings(*this, "password-length=4 password-match=yes");
}

TEST_F(DeviceActionsTest, CancelInTheDialogSendsNothing) {
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}));
    answerSetAddress([](SetAddressDialog& dialog) {
        // The fields are filled before the cancel, so that settings sent by mistake would be
        // complete and appear in the log.
        typeNewSettings(dialog);
        clickCancel(dialog);
    });
    m_actions->setIpAddress(found(1));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(logged("SetAddressRequest").empty());
    EXPECT_EQ(m_searchRestarts, 0);
}

// Every failure shows its box, owned by the window.
TEST_F(DeviceActionsTest, FailuresShowTheirCodeAndTheDevicesMessageAsItCame) {
    struct Case {
        const char* what;
        json changes;       // on the simulated device
        const char* typed;  // the password typed after a refusal; null: none is asked for
        std::string text;
    };
    // The last case takes the longest path: the device's password is tern-42, so the first request
    // is refused, the typed password gets the retry accepted, and the silence after the follow-up
    // then gives code 1, the same as no reply to the first request.
    const Case cases[] = {
        {"no reply", {{"set_address", "silent"}}, nullptr, std::string(kFailed) + "1"},
        {"a reply with a bad status",
         {{"set_address", "bad-status"}},
         nullptr,
         std::string(kFailed) + "3"},
        {"retry accepted, its follow-up unanswered",
         {{"password", "tern-42"}, {"follow_up", "silent"}},
         "tern-42",
         std::string(kFailed) + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json device = simDevice(1, "127.1.0.1");
        device.update(c.changes);
        // The loop itself never empties m_boxes, so the check for exactly one box rests on start()
        // clearing what the round before left.
        ASSERT_TRUE(start({device}));
        if (c.typed) answerPassword(c.typed);
        answerSetAddress(typeNewSettings);
        m_actions->setIpAddress(found(1));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].caption, "Zelk Node Setup");
        EXPECT_TRUE(m_boxes[0].ownedByWindow);
        // This log line marks a probe of the device's web page; a failed change must lead neither
        // to one nor to a new search.
        EXPECT_TRUE(logged("connection from").empty());
        EXPECT_EQ(m_searchRestarts, 0);
    }
}

// A host forges an acceptance while the device refuses: the window reports the conflict by
// its senders, never success, and asks for no password.
TEST_F(DeviceActionsTest, AForgedAcceptanceIsShownAsAConflictNeverAsSuccess) {
    json device = simDevice(1, "127.1.0.1");
    device["password"] = "tern-42";
    ASSERT_TRUE(start({device}));
    // The forged reply carries device 1's own MAC, 02:5A:00:00:00:01, so the MAC cannot tell it
    // from the genuine refusal; the sender's address can. The forger has to be running before
    // setIpAddress sends.
    HostileResponder forger(
        {ipv4("127.66.6.6"), HostileResponder::Forgery::AcceptWithMac, {0x02, 0x5A, 0, 0, 0, 1}});
    ASSERT_TRUE(forger.start());
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));
    ASSERT_EQ(m_boxes.size(), 1u);
    // The text is matched in pieces, which leaves open the order in which the senders are listed.
    EXPECT_THAT(m_boxes[0].text, StartsWith("Failed to set IP address. Error code: 5\n"
                                            "conflicting answers from "));
    EXPECT_THAT(m_boxes[0].text, HasSubstr("127.66.6.6"));
    EXPECT_THAT(m_boxes[0].text, HasSubstr(": the device may not have taken the settings"));
    EXPECT_TRUE(logged("connection from").empty());  // no probe: nothing was taken
    EXPECT_EQ(m_searchRestarts, 0);
}

// The search decides, not the device's word nor its web page; each change is journalled.
TEST_F(DeviceActionsTest, AChangeIsReportedAsTheSearchAfterItSawIt) {
    // In both devices the answer and the behaviour differ: the first applies the settings but
    // refuses web connections, the second accepts them and goes on using 127.1.0.2. The first must
    // count as a success and the second must not.
    json noPage = simDevice(1, "127.1.0.1", "no page");
    noPage["web"] = "refuse";
    noPage["apply_on"] = "set-address";
    json stubborn = simDevice(2, "127.1.0.2", "stubborn");
    stubborn["apply_on"] = "never";
    ASSERT_TRUE(start({noPage, stubborn}));
    // The journal may already hold entries, so the two made here are found by counting on from
    // this size.
    const std::size_t journalled = readChangeJournal().entries.size();

    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(2));
    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1,
                                            "The device accepted the settings, but it answers with "
                                            "127.1.0.2, mask 255.0.0.0, gateway 127.0.0.1."));
    EXPECT_TRUE(logged("connection from").empty());
    EXPECT_EQ(m_searchRestarts, 2);

    const JournalContents journal = readChangeJournal();
    ASSERT_EQ(journal.entries.size(), journalled + 2);
    const ChangeEntry& took = journal.entries[journalled];
    EXPECT_EQ(took.mac, testMac(1));
    EXPECT_EQ(took.name, "no page");
    EXPECT_EQ(took.result, "verified");
    EXPECT_EQ(took.via, "window");
    EXPECT_EQ(took.before.ip, *parseIpv4("127.1.0.1"));
    EXPECT_EQ(took.after.ip, *parseIpv4("127.1.0.9"));
    EXPECT_EQ(journal.entries[journalled + 1].result, "unverified");
    EXPECT_EQ(journal.entries[journalled + 1].seen, "127.1.0.2, mask 255.0.0.0, gateway 127.0.0.1");
}

// Another host on the link holds the address: a warning that names it, and the choice.
TEST_F(DeviceActionsTest, AnAddressAnotherHostHoldsIsWarnedOfBeforeSending) {
    NeighbourHost host(7, "10.200.7.2");
    ASSERT_TRUE(host.ready()) << host.problem();
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}));
    const auto toHeldAddress = [](SetAddressDialog& dialog) {
        // Typed with its prefix length into the IP field; the texts below expect the plain address
        // 10.200.7.2.
        typeInto(dialog.ipAddressEdit(), {type("10.200.7.2/24")});
    };
    const std::string warning = "Another host on the network, with MAC " + host.mac() +
                                ", already answers at 10.200.7.2.\nTwo hosts with one address "
                                "disturb each other. Send the settings anyway?";
    answerSetAddress(toHeldAddress);
    m_actions->setIpAddress(found(1));  // the default button: Cancel
    EXPECT_THAT(texts(m_boxes), ElementsAre(warning));
    EXPECT_TRUE(logged("SetAddressRequest").empty());

    // The boxes pile up from run to run: without this, the second run's list would start with the
    // first run's warning.
    m_boxes.clear();
    m_questionAnswer = "Send Anyway";
    answerSetAddress(toHeldAddress);
    m_actions->setIpAddress(found(1));
    EXPECT_THAT(texts(m_boxes),
                ElementsAre(warning, "Device 02:5A:00:00:00:01 now answers at 10.200.7.2."));
    // No request had been logged after the cancelled run, so this one belongs to the second.
    EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
}

}  // namespace
}  // namespace zelk::test
