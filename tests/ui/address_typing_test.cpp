// Typing into the Set IP Address dialog's fields, as a user does, over prefilled and emptied
// fields: the address that reaches the simulated device is exactly the one typed. Then what
// the dialog says beneath the fields, and when OK is refused.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <cstring>
#include <map>

#include "actions_fixture.h"
#include "support/device_address_cases.h"
#include "ui/address_edit.h"
#include "ui/device_actions.h"
#include "ui/password_dialog.h"

namespace zelk::test {
namespace {

using ::testing::HasSubstr;

enum class Field { Ip, Mask, Gateway };

QLineEdit* fieldOf(SetAddressDialog& dialog, Field field) {
    switch (field) {
        case Field::Ip:
            return dialog.ipAddressEdit();
        case Field::Mask:
            return dialog.subnetMaskEdit();
        case Field::Gateway:
            return dialog.gatewayEdit();
    }
    return nullptr;
}

struct TypingCase {
    const char* what;
    Field field;
    bool emptiedFirst;  // false: typed over the prefilled address (selected on focus)
    std::vector<Keys> keys;
    const char* logged;  // the device starts at ip=127.1.0.1 mask=255.0.0.0 gw=127.0.0.1
};

using AddressTyping = ActionsOverSockets;

TEST_F(AddressTyping, WhatIsTypedIsWhatTheDeviceGets) {
    const TypingCase cases[] = {
        // Three-digit octets, where the fields used to jump ahead on their own.
        {"full address",
         Field::Ip,
         false,
         {type("127.168.1.10")},
         "ip=127.168.1.10 mask=255.0.0.0"},
        {"full address",
         Field::Ip,
         true,
         {type("127.100.200.3")},
         "ip=127.100.200.3 mask=255.0.0.0"},
        {"/NN fills the mask",
         Field::Ip,
         false,
         {type("127.1.0.9/16")},
         "ip=127.1.0.9 mask=255.255.0.0 gw=127.0.0.1"},
        {"/NN fills the mask",
         Field::Ip,
         true,
         {type("127.1.0.77/24")},
         "ip=127.1.0.77 mask=255.255.255.0"},
        {"digits after a dot",
         Field::Ip,
         false,
         {type("127.1."), type("2"), type("55.3")},
         "ip=127.1.255.3"},
        {"backspace across a dot",
         Field::Ip,
         false,
         {type("127.1.0.99"), backspace(4), type("7.8")},
         "ip=127.1.7.8"},
        {"pasted with spaces", Field::Ip, false, {paste("  127.1.0.42  ")}, "ip=127.1.0.42"},
        {"pasted with a prefix",
         Field::Ip,
         true,
         {paste("127.1.0.43/30")},
         "ip=127.1.0.43 mask=255.255.255.252"},
        {"full mask", Field::Mask, false, {type("255.0.255.0")}, "ip=127.1.0.1 mask=255.0.255.0"},
        {"full mask", Field::Mask, true, {type("255.255.255.128")}, "mask=255.255.255.128"},
        {"backspace across a dot",
         Field::Mask,
         false,
         {type("255.255.0.0"), backspace(4), type(".240.0")},
         "mask=255.255.240.0"},
        {"pasted mask", Field::Mask, true, {paste("255.255.254.0")}, "mask=255.255.254.0"},
        {"full gateway",
         Field::Gateway,
         false,
         {type("127.1.0.254")},
         "mask=255.0.0.0 gw=127.1.0.254"},
        {"full gateway", Field::Gateway, true, {type("10.20.30.40")}, "gw=10.20.30.40"},
        {"backspace across a dot",
         Field::Gateway,
         false,
         {type("127.0.0.1"), backspace(2), type(".2")},
         "gw=127.0.0.2"},
        {"left empty", Field::Gateway, true, {}, "ip=127.1.0.1 mask=255.0.0.0 gw=0.0.0.0"},
        {"pasted gateway", Field::Gateway, false, {paste("127.0.0.100")}, "gw=127.0.0.100"},
    };
    json device = simDevice(1, "127.1.0.1");
    device["apply_on"] = "set-address";
    ASSERT_TRUE(start({device}));
    const DeviceRecord record = found(1);
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.emptiedFirst ? ", emptied first" : ", prefilled"));
        markLog();
        answerSetAddress([&](SetAddressDialog& dialog) {
            QLineEdit* edit = fieldOf(dialog, c.field);
            std::vector<Keys> keys = c.keys;
            if (c.emptiedFirst) keys.insert(keys.begin(), clearField());
            typeInto(edit, keys);
            EXPECT_TRUE(dialog.okButton()->isEnabled()) << edit->text().toStdString();
        });
        // Each case starts from the record as the pass found it.
        m_actions->setIpAddress(record);
        const auto requests = logged("SetAddressRequest");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_THAT(requests[0], HasSubstr(c.logged));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_THAT(m_boxes[0].text,
                    ::testing::StartsWith("Device " + macText(1) + " now answers"));
        m_boxes.clear();
    }
}

// The dialog alone, without sending: OK, the notes beneath the fields and the names a
// screen reader gives the fields.
class SetAddressDialogAlone : public ::testing::Test {
  protected:
    SetAddressDialogAlone() {
        m_device.mac = {0x02, 0x5A, 0, 0, 0, 1};
        m_device.magic = {'Z', 'E', 'L', 'K'};
        m_device.messageType = 2;
        m_device.ip = inet_addr("192.168.1.20");
        m_device.mask = inet_addr("255.255.255.0");
        m_device.gateway = inet_addr("192.168.1.1");
        m_other = m_device;
        m_other.mac[5] = 2;
        m_other.ip = inet_addr("192.168.1.30");
    }
    DeviceRecord m_device{};
    DeviceRecord m_other{};
};

TEST_F(SetAddressDialogAlone, NotesSayWhatLooksWrongWithoutRefusingIt) {
    struct Case {
        const char* ip;
        const char* mask;
        const char* gateway;
        std::vector<std::string> notes;  // each a part of one line, in order
    };
    const Case cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.1", {}},
        {"192.168.1.20", "255.0.255.0", "192.168.1.1", {"not contiguous"}},
        {"192.168.1.20",
         "255.255.255.0",
         "10.0.0.1",
         {"gateway 10.0.0.1 is outside the subnet of 192.168.1.20"}},
        {"192.168.1.0", "255.255.255.0", "192.168.1.1", {"192.168.1.0 is the network address"}},
        {"192.168.1.255",
         "255.255.255.0",
         "192.168.1.1",
         {"192.168.1.255 is the broadcast address"}},
        // A /31 has no network or broadcast address of its own; no gateway is no note.
        {"192.168.1.20", "255.255.255.254", "", {}},
        {"192.168.1.30",
         "255.255.255.0",
         "192.168.1.1",
         {"(02:5A:00:00:00:02) already has the address 192.168.1.30"}},
        // The device's own address is not another device's.
        {"192.168.1.20/24", "", "192.168.1.1", {}},
        {"192.168.1.255", "255.0.255.0", "10.0.0.1", {"not contiguous", "outside the subnet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask + " " + c.gateway);
        SetAddressDialog dialog(
            m_device, std::make_shared<const DeviceRecords>(DeviceRecords{m_device, m_other}));
        dialog.ipAddressEdit()->setText(c.ip);
        if (*c.mask) dialog.subnetMaskEdit()->setText(c.mask);
        dialog.gatewayEdit()->setText(c.gateway);
        EXPECT_TRUE(dialog.okButton()->isEnabled());
        const QStringList lines = dialog.notes().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.notes.size()))
            << dialog.notes().toStdString();
        for (std::size_t i = 0; i < c.notes.size(); ++i)
            EXPECT_THAT(lines[static_cast<qsizetype>(i)].toStdString(), HasSubstr(c.notes[i]));
    }
}

// The broadcast address of every network and multicast addresses reach many hosts, no device:
// refused as the address and as the gateway, with a note why. Loopback stays allowed.
TEST_F(SetAddressDialogAlone, BroadcastAndMulticastAddressesAreRefused) {
    struct Case {
        const char* ip;
        const char* gateway;
        const char* note;  // null: accepted
    };
    const Case cases[] = {
        {"255.255.255.255", "192.168.1.1", "IP address: 255.255.255.255 is the broadcast"},
        {"224.0.0.1", "192.168.1.1", "IP address: a multicast address (224.0.0.0/4)"},
        {"239.255.255.255", "192.168.1.1", "multicast"},
        {"192.168.1.20", "255.255.255.255", "Default gateway: 255.255.255.255 is the broadcast"},
        {"192.168.1.20", "224.0.5.128", "Default gateway: a multicast address"},
        {"127.1.0.9", "127.0.0.1", nullptr},
        {"223.255.255.254", "192.168.1.1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.gateway);
        SetAddressDialog dialog(m_device, {});
        dialog.ipAddressEdit()->setText(c.ip);
        dialog.subnetMaskEdit()->setText("255.255.255.0");
        dialog.gatewayEdit()->setText(c.gateway);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.note == nullptr);
        if (c.note) {
            EXPECT_THAT(dialog.notes().toStdString(), HasSubstr(c.note));
        }
    }
}

TEST_F(SetAddressDialogAlone, TakesAndRefusesAddressesAsZelkctlAndProvisionDo) {
    for (const DeviceAddressCase& c : deviceAddressCases()) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask + " " + c.gateway);
        SetAddressDialog dialog(m_device, {});
        dialog.ipAddressEdit()->setText(c.ip);
        // Where the prefix filled the mask, an empty mask leaves it so, as a user would.
        if (*c.mask || !std::strchr(c.ip, '/')) dialog.subnetMaskEdit()->setText(c.mask);
        dialog.gatewayEdit()->setText(c.gateway);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_THAT(dialog.notes().toStdString(), HasSubstr(c.dialogNote));
        }
    }
}

TEST_F(SetAddressDialogAlone, OkWaitsForFourNumbersFrom0To255InEveryField) {
    struct Case {
        Field field;
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {Field::Ip, "", true},  // empty is 0.0.0.0
        {Field::Ip, "254.255.255.255", true},
        {Field::Ip, "010.1.1.1", true},  // decimal, as the fields were
        {Field::Ip, "192.168.1", false},
        {Field::Ip, "192.168.1.256", false},
        {Field::Ip, "192.168.1.1.1", false},
        {Field::Ip, "192.168..1", false},
        {Field::Ip, "192.168.1.1/33", false},
        {Field::Ip, "192.168.1.1/", false},
        {Field::Ip, "192.168.1.x", false},
        {Field::Mask, "255.255.255.0/24", false},  // only the IP field takes a prefix
        {Field::Gateway, "1.2.3.4 5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetAddressDialog dialog(m_device, {});
        fieldOf(dialog, c.field)->setText(c.text);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.accepted);
        // A field that holds no address says so beneath the fields.
        EXPECT_EQ(dialog.notes().contains("four numbers from 0 to 255"), !c.accepted);
    }
}

// Notes that appear make room for themselves: the fields keep the height and width their text
// needs, every note is shown whole, and the field with the fault is marked (with a mark a
// screen reader reads in its description) until it holds an address again.
TEST_F(SetAddressDialogAlone, NotesTakeTheirOwnRoomAndTheFaultyFieldIsMarked) {
    SetAddressDialog dialog(
        m_device, std::make_shared<const DeviceRecords>(DeviceRecords{m_device, m_other}));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const char* typed : {"127.1.0.300", "1.2.3"}) {
        SCOPED_TRACE(typed);
        typeInto(dialog.ipAddressEdit(), {type(typed)});
        dialog.gatewayEdit()->setText("10.x");
        QCoreApplication::processEvents();
        for (AddressEdit* edit :
             {dialog.ipAddressEdit(), dialog.subnetMaskEdit(), dialog.gatewayEdit()}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            EXPECT_GE(edit->height(), edit->sizeHint().height());
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance("255.255.255.255"));
        }
        auto* notes = dialog.findChild<QLabel*>(QStringLiteral("notes"));
        ASSERT_NE(notes, nullptr);
        EXPECT_TRUE(notes->isVisible());
        EXPECT_GE(notes->height(), notes->heightForWidth(notes->width()));
        EXPECT_TRUE(dialog.rect().contains(notes->geometry()));
        // The two faulty fields are marked and say why; the good one is not.
        auto markShown = [](AddressEdit* edit) {
            for (QToolButton* mark : edit->findChildren<QToolButton*>())
                if (mark->isVisible() && mark->accessibleName() == "Invalid entry") return true;
            return false;
        };
        for (AddressEdit* edit : {dialog.ipAddressEdit(), dialog.gatewayEdit()}) {
            EXPECT_TRUE(edit->property("invalid").toBool());
            EXPECT_TRUE(markShown(edit));
            EXPECT_THAT(edit->accessibleDescription().toStdString(), HasSubstr("Invalid entry"));
        }
        EXPECT_FALSE(markShown(dialog.subnetMaskEdit()));
        EXPECT_FALSE(dialog.subnetMaskEdit()->property("invalid").toBool());
        EXPECT_TRUE(dialog.subnetMaskEdit()->accessibleDescription().isEmpty());
    }
    dialog.ipAddressEdit()->setText("192.168.1.21");
    dialog.gatewayEdit()->setText("192.168.1.1");
    EXPECT_FALSE(dialog.ipAddressEdit()->property("invalid").toBool());
    EXPECT_TRUE(dialog.ipAddressEdit()->findChildren<QToolButton*>().empty() ||
                !dialog.ipAddressEdit()->findChildren<QToolButton*>().front()->isVisible());
    EXPECT_TRUE(dialog.ipAddressEdit()->accessibleDescription().isEmpty());
}

TEST_F(SetAddressDialogAlone, TheFieldsHaveNamesAndLabelsThatLeadToThem) {
    SetAddressDialog dialog(m_device, {});
    EXPECT_EQ(dialog.ipAddressEdit()->accessibleName(), "IP address");
    EXPECT_EQ(dialog.subnetMaskEdit()->accessibleName(), "Subnet mask");
    EXPECT_EQ(dialog.gatewayEdit()->accessibleName(), "Default gateway");
    std::map<std::string, QWidget*> buddies;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->buddy()) buddies[label->text().toStdString()] = label->buddy();
    EXPECT_EQ(buddies["&IP Address:"], dialog.ipAddressEdit());
    EXPECT_EQ(buddies["Subnet &Mask:"], dialog.subnetMaskEdit());
    EXPECT_EQ(buddies["Default &Gateway:"], dialog.gatewayEdit());
}

// The keyboard and the mouse reach the fields as a user expects: Tab from field to field and
// on to OK, every field's text selected when it takes the focus (by Tab or by a click), Esc
// for Cancel.
TEST_F(SetAddressDialogAlone, TabClickAndEscapeWorkAsExpected) {
    SetAddressDialog dialog(m_device, {});
    dialog.show();
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(QApplication::focusWidget(), dialog.ipAddressEdit());
    std::vector<QWidget*> order;
    std::vector<QString> selected;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        order.push_back(QApplication::focusWidget());
        auto* edit = qobject_cast<QLineEdit*>(order.back());
        selected.push_back(edit ? edit->selectedText() : QString());
    }
    EXPECT_EQ(order, (std::vector<QWidget*>{dialog.subnetMaskEdit(), dialog.gatewayEdit(),
                                            dialog.okButton()}));
    EXPECT_EQ(selected[0], "255.255.255.0");
    EXPECT_EQ(selected[1], "192.168.1.1");

    QLineEdit* ip = dialog.ipAddressEdit();
    QTest::mouseClick(ip, Qt::LeftButton, {}, QPoint(ip->width() / 2, ip->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(ip->selectedText(), "192.168.1.20");
    QTest::keyClicks(ip, "10.0.0.5");
    EXPECT_EQ(ip->text(), "10.0.0.5");

    QTest::keyClick(ip, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SetAddressDialogAlone, TheDialogsSpeakGermanInAGermanLocale) {
    QTranslator* german = loadDeviceActionsTranslation(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_NE(german, nullptr);
    {
        SetAddressDialog dialog(m_device, {});
        const char* model = modelName(m_device);
        EXPECT_EQ(dialog.windowTitle(), QString("IP-Adresse für %1 festlegen").arg(model));
        EXPECT_EQ(dialog.subnetMaskEdit()->accessibleName(), "Subnetzmaske");
        std::vector<std::string> labels;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        EXPECT_THAT(labels, ::testing::IsSupersetOf({"&IP-Adresse:", "Subnetz&maske:",
                                                     "Standard&gateway:", "MAC-Adresse:"}));
        dialog.subnetMaskEdit()->setText("255.0.255.0");
        EXPECT_THAT(dialog.notes().toStdString(), HasSubstr("nicht zusammenhängend"));
        PasswordDialog password(QStringLiteral("dev"));
        EXPECT_EQ(password.windowTitle(), "Passwort eingeben");
    }
    QCoreApplication::removeTranslator(german);
    delete german;
}

// The request carries the password's length in one byte: the field stops at 255 bytes of
// UTF-8 (not characters) and says so; the note goes once there is room again.
TEST(PasswordDialogAlone, TheFieldStopsAt255BytesAndSaysSo) {
    struct Case {
        const char* what;
        QString typed;
        int kept;  // characters
    };
    const Case cases[] = {
        {"one byte each", QString(300, u'k'), 255},
        {"two bytes each", QString(200, QChar(0xE4)), 127},
        {"three bytes each", QString(100, QChar(0x20AC)), 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PasswordDialog dialog(QStringLiteral("Hall (02:5A:00:00:00:01)"));
        QLineEdit* field = dialog.passwordEdit();
        dialog.show();
        EXPECT_TRUE(dialog.lengthNote().isEmpty());
        typeInto(field, {type(c.typed.toStdString())});
        EXPECT_EQ(field->text().size(), c.kept);
        EXPECT_LE(field->text().toUtf8().size(), PasswordDialog::kMaximumBytes);
        EXPECT_EQ(dialog.lengthNote(),
                  "A device password has at most 255 bytes; the field takes no more.");
        EXPECT_THAT(field->accessibleDescription().toStdString(),
                    HasSubstr("Hall (02:5A:00:00:00:01)"));
        EXPECT_THAT(field->accessibleDescription().toStdString(), HasSubstr("at most 255 bytes"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_TRUE(dialog.lengthNote().isEmpty());
    }
    // A pasted text that does not fit is not cut without a word: it is refused, and said so.
    PasswordDialog dialog(QStringLiteral("Hall"));
    dialog.show();
    typeInto(dialog.passwordEdit(), {paste(std::string(256, 'x'))});
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.lengthNote().isEmpty());
}

}  // namespace
}  // namespace zelk::test
