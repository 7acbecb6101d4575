// Set IP Address... and Configure... through DeviceActions, on the real dialogs against
// simulated devices: what the dialogs show, what reaches the wire, and every outcome.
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

constexpr char kFailed[] =
    "Failed to set IP address.\n\nThe device may not support remote ip setting.  Upgrade "
    "firmware and try again.\n\nError code: ";
constexpr char kNotResponding[] = "The device is not responding.";

void typeNewSettings(SetAddressDialog& dialog) {
    typeInto(dialog.ipAddressEdit(), {type("127.1.0.9")});
    typeInto(dialog.subnetMaskEdit(), {type("255.255.0.0")});
    typeInto(dialog.gatewayEdit(), {type("127.1.0.254")});
}
const char kNewSettingsLogged[] = "ip=127.1.0.9 mask=255.255.0.0 gw=127.1.0.254";

const char kTook1[] = "Device 02:5A:00:00:00:01 now answers at 127.1.0.9.";

std::vector<std::string> texts(const std::vector<ShownBox>& boxes) {
    std::vector<std::string> shown;
    for (const ShownBox& box : boxes) shown.push_back(box.text);
    return shown;
}

using DeviceActionsTest = ActionsOverSockets;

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
        m_actions->setIpAddress(device);
        typeNewSettings(dialog);
    });
    m_actions->setIpAddress(device);

    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
    EXPECT_FALSE(m_actions->busy());
    EXPECT_THAT(busyChanges, ElementsAre(true, false));
    const auto requests = logged("SetAddressRequest");
    ASSERT_EQ(requests.size(), 1u);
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
        EXPECT_EQ(dialog.subnetMaskEdit()->text(), "255.0.0.0");
        EXPECT_EQ(dialog.gatewayEdit()->text(), "127.0.0.1");
        typeNewSettings(dialog);
    });
    m_actions->setIpAddress(found(1));
    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
    const auto followUps = logged("FollowUpRequest");
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_THAT(followUps[0], HasSubstr("password-length=4 password-match=yes"));
    EXPECT_THAT(deviceState(1), HasSubstr(kNewSettingsLogged));
    EXPECT_EQ(m_searchRestarts, 1);
}

TEST_F(DeviceActionsTest, CancelInTheDialogSendsNothing) {
    ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}));
    answerSetAddress([](SetAddressDialog& dialog) {
        typeNewSettings(dialog);
        clickCancel(dialog);
    });
    m_actions->setIpAddress(found(1));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(logged("SetAddressRequest").empty());
    EXPECT_EQ(m_searchRestarts, 0);
}

// The typed password reaches the wire exactly (the simulator never logs it, so its match
// with the device's password is what is checked), in the retry and in its follow-up.
TEST_F(DeviceActionsTest, AfterARefusalTheTypedPasswordIsSentExactly) {
    struct Case {
        std::string typed;
        std::string devicePassword;
    };
    const Case cases[] = {
        {"tern-42 <b>%s", "tern-42 <b>%s"},
        {"", ""},
        {"pässwört ñ", "pässwört ñ"},
        {std::string(300, 'k'), std::string(255, 'k')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed " + c.typed.substr(0, 20));
        json device = simDevice(1, "127.1.0.1");
        device["password"] = c.devicePassword;
        device["expect_password"] = c.devicePassword;
        ASSERT_TRUE(start({device}));
        answerPassword(c.typed.c_str());
        answerSetAddress(typeNewSettings);
        m_actions->setIpAddress(found(1));
        EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));

        const std::string sent = "password-length=" + std::to_string(c.devicePassword.size()) +
                                 " password-match=yes password-expected=yes";
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_THAT(requests[0], HasSubstr("password-length=4 password-match=no"));
        EXPECT_THAT(requests[1], HasSubstr(sent));
        const auto followUps = logged("FollowUpRequest");
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_THAT(followUps[0], HasSubstr(sent));
        EXPECT_EQ(m_searchRestarts, 1);
    }
}

TEST_F(DeviceActionsTest, ARefusalWithThePasswordDialogCancelledEndsQuietly) {
    json device = simDevice(1, "127.1.0.1");
    device["password"] = "tern-42";
    ASSERT_TRUE(start({device}));
    answerPassword(nullptr);
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
    EXPECT_TRUE(logged("connection from").empty());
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
        ASSERT_TRUE(start({device}));
        if (c.typed) answerPassword(c.typed);
        answerSetAddress(typeNewSettings);
        m_actions->setIpAddress(found(1));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].caption, "Zelk Node Setup");
        EXPECT_TRUE(m_boxes[0].ownedByWindow);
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
    HostileResponder forger(
        {ipv4("127.66.6.6"), HostileResponder::Forgery::AcceptWithMac, {0x02, 0x5A, 0, 0, 0, 1}});
    ASSERT_TRUE(forger.start());
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_THAT(m_boxes[0].text, StartsWith("Failed to set IP address. Error code: 5\n"
                                            "conflicting answers from "));
    EXPECT_THAT(m_boxes[0].text, HasSubstr("127.66.6.6"));
    EXPECT_THAT(m_boxes[0].text, HasSubstr(": the device may not have taken the settings"));
    EXPECT_TRUE(logged("connection from").empty());  // no probe: nothing was taken
    EXPECT_EQ(m_searchRestarts, 0);
}

PasswordDialog* openPrompt() {
    return qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
}

// Each refusal asks again, naming the device and which password it refused, with the
// device's message as it came (never read as markup or as a format); every try is a whole
// transaction with the settings typed once, until the device takes a password.
TEST_F(DeviceActionsTest, ARefusalAsksAgainNamingTheDeviceAndWhatItRefusedUntilOneIsTaken) {
    json device = simDevice(1, "127.1.0.1", "Hall <b>east</b>");
    device["password"] = "tern-42";
    device["refuse_message"] = "<b>Locked</b> %1 %s %n\tend";
    ASSERT_TRUE(start({device}));
    std::vector<std::string> devices, refusals;
    auto look = [&] {
        PasswordDialog* prompt = openPrompt();
        ASSERT_NE(prompt, nullptr);
        devices.push_back(prompt->deviceText().toStdString());
        refusals.push_back(prompt->refusalText().toStdString());
    };
    answerPassword("wrong", look);
    answerPassword("also wrong", look);
    answerPassword("tern-42", look);
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));

    EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
    EXPECT_TRUE(m_unexpected.empty());
    const std::string name = "Device: Hall <b>east</b> (" + macText(1) + ")";
    EXPECT_THAT(devices, ElementsAre(name, name, name));
    // The tab in the visible form (export/safe_text.h).
    const std::string message = "\nMessage from device: <b>Locked</b> %1 %s %n\\tend";
    EXPECT_THAT(refusals, ElementsAre("The device refused the default password." + message,
                                      "The device refused that password." + message,
                                      "The device refused that password." + message));
    const auto requests = logged("SetAddressRequest");
    ASSERT_EQ(requests.size(), 4u);
    for (const std::string& request : requests) EXPECT_THAT(request, HasSubstr(kNewSettingsLogged));
    EXPECT_THAT(requests[3], HasSubstr("password-match=yes"));
    // Only the accepted request has its follow-up.
    const auto followUps = logged("FollowUpRequest");
    ASSERT_EQ(followUps.size(), 1u);
    EXPECT_THAT(followUps[0], HasSubstr("password-match=yes"));
    EXPECT_THAT(deviceState(1), HasSubstr(kNewSettingsLogged));
    EXPECT_EQ(m_searchRestarts, 1);
}

// Cancel in a later prompt ends the action without a box; a refusal without a message says
// only which password; each attempt starts with an empty message (the first one's is not
// shown again after the device stopped sending one).
TEST_F(DeviceActionsTest, CancelInARepeatedPromptEndsQuietlyAndEachRefusalHasItsOwnMessage) {
    json device = simDevice(1, "127.1.0.1", "");
    device["password"] = "tern-42";
    device["refuse_message"] = "first refusal";
    ASSERT_TRUE(start({device}));
    std::vector<std::string> refusals, devices;
    answerPassword("wrong", [&] {
        refusals.push_back(openPrompt()->refusalText().toStdString());
        devices.push_back(openPrompt()->deviceText().toStdString());
        json quiet = device;
        quiet.erase("refuse_message");
        m_sim.stop();
        ASSERT_TRUE(m_sim.startWithConfig({{"devices", {quiet}}}));
    });
    answerPassword(nullptr, [&] { refusals.push_back(openPrompt()->refusalText().toStdString()); });
    answerSetAddress(typeNewSettings);
    m_actions->setIpAddress(found(1));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_THAT(refusals, ElementsAre("The device refused the default password.\nMessage from "
                                      "device: first refusal",
                                      "The device refused that password."));
    // A device without a name is named by its MAC address.
    EXPECT_THAT(devices, ElementsAre("Device: " + macText(1)));
    EXPECT_TRUE(logged("connection from").empty());
    EXPECT_EQ(m_searchRestarts, 0);
}

// The search decides, not the device's word nor its web page; each change is journalled.
TEST_F(DeviceActionsTest, AChangeIsReportedAsTheSearchAfterItSawIt) {
    json noPage = simDevice(1, "127.1.0.1", "no page");
    noPage["web"] = "refuse";
    noPage["apply_on"] = "set-address";
    json stubborn = simDevice(2, "127.1.0.2", "stubborn");
    stubborn["apply_on"] = "never";
    ASSERT_TRUE(start({noPage, stubborn}));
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
        typeInto(dialog.ipAddressEdit(), {type("10.200.7.2/24")});
    };
    const std::string warning = "Another host on the network, with MAC " + host.mac() +
                                ", already answers at 10.200.7.2.\nTwo hosts with one address "
                                "disturb each other. Send the settings anyway?";
    answerSetAddress(toHeldAddress);
    m_actions->setIpAddress(found(1));  // the default button: Cancel
    EXPECT_THAT(texts(m_boxes), ElementsAre(warning));
    EXPECT_TRUE(logged("SetAddressRequest").empty());

    m_boxes.clear();
    m_questionAnswer = "Send Anyway";
    answerSetAddress(toHeldAddress);
    m_actions->setIpAddress(found(1));
    EXPECT_THAT(texts(m_boxes),
                ElementsAre(warning, "Device 02:5A:00:00:00:01 now answers at 10.200.7.2."));
    EXPECT_EQ(logged("SetAddressRequest").size(), 1u);
}

TEST_F(DeviceActionsTest, ConfigureOpensTheDevicesPagesOrSaysWhyItCouldNot) {
    const std::string noBrowser =
        "Configuring the properties requires a web browser. A browser could not be found. If "
        "you do have a browser you can enter the following address yourself to configure the "
        "device: http://127.1.0.1.\n\n";
    struct Case {
        const char* what;
        int status;         // the opener's exit status; -1: there is no opener
        std::string after;  // the box's text after the address and its full stop
    };
    const Case cases[] = {
        {"the opener starts the browser", 0, ""},
        {"the opener fails", 3, " ended with exit status 3."},
        {"no opener", -1, " could not be started."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start({simDevice(1, "127.1.0.1")}));
        setOpenerStatus(std::max(c.status, 0));
        const QString opener = BrowserOpener::program();
        if (c.status < 0) BrowserOpener::setProgram(opener + "-missing");
        m_actions->configure(found(1));
        EXPECT_EQ(logged("connection from").size(), 1u) << "the probe made its connection";
        EXPECT_TRUE(logged("SetAddressRequest").empty());
        if (c.after.empty()) {
            EXPECT_TRUE(waitUntil([&] { return !openedUrls().empty(); }));
            EXPECT_THAT(openedUrls(), ElementsAre("http://127.1.0.1|"));
            QTest::qWait(200);
            EXPECT_TRUE(m_boxes.empty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !m_boxes.empty(); }));
            EXPECT_EQ(m_boxes[0].text,
                      noBrowser + BrowserOpener::program().toStdString() + c.after);
            EXPECT_TRUE(m_boxes[0].ownedByWindow);
        }
        BrowserOpener::setProgram(opener);
    }
}

TEST_F(DeviceActionsTest, ConfigureGivesADeviceWithoutAnAddressOneFirstAndOpensTheNewAddress) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0")}));
    answerSetAddress(typeNewSettings);
    DeviceRecord handedOver = found(1);
    m_actions->configure(handedOver);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(waitUntil([&] { return !openedUrls().empty(); }));
    EXPECT_THAT(openedUrls(), ElementsAre("http://127.1.0.9|"));
    EXPECT_THAT(deviceState(1), HasSubstr("ip=127.1.0.9"));
    // The dialog's probe at the new address was the only one.
    EXPECT_EQ(logged("connection from").size(), 1u);
    // The action worked on its own copy.
    EXPECT_EQ(handedOver.ip, 0u);
}

// The action keeps to the record it was given, even when the caller's object changes while
// the dialog is open (a rebuild of the rows, say).
TEST_F(DeviceActionsTest, TheActionKeepsToTheDeviceItWasGiven) {
    json other = simDevice(2, "0.0.0.0", "other");
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0", "shown"), other}));
    DeviceRecord callers = found(1);
    answerSetAddress([&](SetAddressDialog& dialog) {
        callers = found(2);
        typeNewSettings(dialog);
    });
    m_actions->configure(callers);
    const auto requests = logged("SetAddressRequest");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0], HasSubstr("mac=" + macText(1)));
    EXPECT_THAT(deviceState(2), HasSubstr("ip=0.0.0.0"));
    EXPECT_TRUE(waitUntil([&] { return !openedUrls().empty(); }));
    EXPECT_THAT(openedUrls(), ElementsAre("http://127.1.0.9|"));
}

TEST_F(DeviceActionsTest, ConfigureEndsQuietlyWhenTheDialogEndsWithoutSuccess) {
    json locked = simDevice(1, "0.0.0.0");
    locked["password"] = "tern-42";
    struct Case {
        const char* what;
        json device;
        std::function<void(ActionsOverSockets&)> answer;
        std::size_t requests;
    };
    const Case cases[] = {
        {"the dialog cancelled", simDevice(1, "0.0.0.0"),
         [](ActionsOverSockets& t) {
             t.answerSetAddress([](SetAddressDialog& d) { clickCancel(d); });
         },
         0},
        {"refused, the password dialog cancelled", locked,
         [](ActionsOverSockets& t) {
             t.answerPassword(nullptr);
             t.answerSetAddress(typeNewSettings);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start({c.device}));
        c.answer(*this);
        m_actions->configure(found(1));
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(logged("SetAddressRequest").size(), c.requests);
        EXPECT_TRUE(logged("connection from").empty());
        QTest::qWait(100);
        EXPECT_TRUE(openedUrls().empty());
    }
}

// The search verified the change; the action's probe, the only one, then finds no page: one
// box, no browser.
TEST_F(DeviceActionsTest, ADeviceSilentAtItsNewAddressIsProbedAndReportedOnceByConfigure) {
    json device = simDevice(1, "0.0.0.0");
    device["web"] = "refuse";
    ASSERT_TRUE(start({device}));
    answerSetAddress(typeNewSettings);
    m_actions->configure(found(1));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_THAT(m_boxes[0].text, StartsWith(kNotResponding));
    EXPECT_TRUE(openedUrls().empty());
}

// 0.0.0.0 names no device: on this platform a connection to it reaches this host, here the
// device at 127.0.0.1, whose page must stay untouched.
TEST_F(DeviceActionsTest, AnAddressOfZeroIsNeitherProbedNorOpened) {
    ASSERT_TRUE(start({simDevice(1, "0.0.0.0"), simDevice(2, "127.0.0.1", "this host")}));
    answerSetAddress([](SetAddressDialog& dialog) {
        for (QLineEdit* edit : {static_cast<QLineEdit*>(dialog.ipAddressEdit()),
                                static_cast<QLineEdit*>(dialog.subnetMaskEdit()),
                                static_cast<QLineEdit*>(dialog.gatewayEdit())})
            typeInto(edit, {clearField()});
    });
    m_actions->configure(found(1));
    const std::string text =
        std::string(kNotResponding) + "\nIts address 0.0.0.0 names no device, so it was not tried.";
    EXPECT_THAT(texts(m_boxes), ElementsAre(text));
    EXPECT_THAT(logged("SetAddressRequest")[0], HasSubstr("ip=0.0.0.0 mask=0.0.0.0 gw=0.0.0.0"));
    EXPECT_TRUE(logged("connection from").empty());
    EXPECT_TRUE(openedUrls().empty());
}

// The setting reaches the device exactly as written; a value or a file that cannot be read
// exactly is never sent, the user is told why, and the password is asked for instead. The
// same table runs against zelkctl.
TEST_F(DeviceActionsTest, TheDefaultPasswordSettingIsSentAsWrittenOrNotAtAll) {
    const std::filesystem::path path = settingsFilePath();
    for (const SettingsFileCase& c : settingsFileCases()) {
        SCOPED_TRACE(c.what);
        placeSettingsFile(c, path);
        json device = simDevice(1, "127.1.0.1");
        device["password"] = c.devicePassword;
        ASSERT_TRUE(start({device}));
        if (c.because) answerPassword(c.devicePassword.c_str());
        answerSetAddress(typeNewSettings);
        m_actions->setIpAddress(found(1));
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0], HasSubstr("password-match=yes"));
        if (!c.because) {
            EXPECT_THAT(texts(m_boxes), ElementsAre(kTook1));
        } else {
            ASSERT_EQ(m_boxes.size(), 2u);
            EXPECT_THAT(m_boxes[0].text,
                        HasSubstr(std::string("was not sent, because ") + c.because + "."));
            EXPECT_THAT(m_boxes[0].text, HasSubstr(path.string()));
        }
    }
    std::filesystem::remove_all(path);
}

}  // namespace
}  // namespace zelk::test
