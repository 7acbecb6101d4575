// Configure... through DeviceActions against simulated devices: the device's pages opened,
// an address given first where it has none, and why a page could not be opened.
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

}  // namespace
}  // namespace zelk::test
