// The passwords of a device action on the real dialogs against simulated devices: a
// refusal asks again, the typed password is sent exactly, Cancel ends quietly, the
// default password setting.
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
    expectDeviceOneTookTheNewSettings(*this, "password-match=yes");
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
