// Set IP Addresses of N Devices against simulated devices: the preview, each device's result,
// Cancel after the current device, the provisioning file, and the one verifying search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "actions_fixture.h"
#include "engine_test_support.h"
#include "journal/change_journal.h"
#include "protocol/address_text.h"
#include "ui/address_edit.h"

namespace zelk::test {
namespace {

using ::testing::HasSubstr;

// Runs the bulk address action end to end against simulated devices on loopback addresses. Each
// test starts the devices, queues a scripted answer for the dialog with answerBulk and then calls
// setIpAddresses. The first two tests also set up a ProgressWatch before that call, because its
// timer has to read and close the progress window while the call is still running. Once the call
// returns, the collected results are compared with the devices' own state, the request log and the
// change journal. The last test cancels the dialog, so it checks only the preview and the files.
QWidget* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "bulkProgress" && w->isVisible()) return w;
    return nullptr;
}

QPushButton* buttonOf(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// Watches the progress window: presses Cancel once the condition holds on its table, and
// takes the results (column Result) and closes it once they show.
class ProgressWatch {
  public:
    // Polls every 5 ms from the event loop that runs during the action. The callback captures
    // this, so the watch must outlive the call it observes.
    explicit ProgressWatch(std::function<bool(QTableWidget&)> cancelWhen = {})
        : m_cancelWhen(std::move(cancelWhen)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    // Stays empty if the Close button never shows, so tests assert the size before they index it.
    std::vector<std::string> results;
    std::string summary;
    bool cancelled = false;

  private:
    // One tick: it does nothing until the progress window is visible, then may press Cancel, and
    // finishes when a visible Close button marks the end of the run.
    void look() {
        QWidget* window = progressWindow();
        if (!window) return;
        auto* table = window->findChild<QTableWidget*>();
        if (m_cancelWhen && !cancelled && m_cancelWhen(*table)) {
            // Set before the click, so a tick arriving while the click is handled cannot press
            // Cancel again.
            cancelled = true;
            QTest::mouseClick(buttonOf(window, "&Cancel After This Device"), Qt::LeftButton);
        }
        if (QPushButton* close = buttonOf(window, "C&lose")) {
            results.clear();
            // Column 4 holds the result in this table; in the dialog's preview the same index is
            // the new address.
            for (int r = 0; r < table->rowCount(); ++r)
                results.push_back(table->item(r, 4)->text().toStdString());
            // All label texts are joined without separators, so tests look for a substring of the
            // summary.
            for (QLabel* label : window->findChildren<QLabel*>())
                summary += label->text().toStdString();
            QTest::mouseClick(close, Qt::LeftButton);
        }
    }
    std::function<bool(QTableWidget&)> m_cancelWhen;
    QTimer m_timer;
};

// Records come in device order from 1, so row r of the tables belongs to device r + 1.
std::vector<DeviceRecord> devicesOf(ActionsOverSockets& test, int count) {
    std::vector<DeviceRecord> devices;
    for (int k = 1; k <= count; ++k) devices.push_back(test.found(k));
    return devices;
}

using BulkAssignmentTest = ActionsOverSockets;

TEST_F(BulkAssignmentTest, TwentyDevicesWithOneThatRefusesAndOneAbsentEachGetTheirResult) {
    std::vector<json> devices;
    for (int k = 1; k <= 19; ++k) {
        json d = simDevice(k, ("127.1.0." + std::to_string(k)).c_str(), "unit");
        // The fifth device has its own password and refuses the request, which must not stop the
        // devices after it.
        if (k == 5) {
            d["password"] = "tern-42";
            d["refuse_message"] = "Wrong password";
        }
        devices.push_back(d);
    }
    ASSERT_TRUE(start(devices));
    std::vector<DeviceRecord> chosen = devicesOf(*this, 19);
    DeviceRecord absent = chosen.back();  // listed once, gone since
    absent.mac = testMac(0x20);
    absent.ip = *parseIpv4("127.1.0.32");
    chosen.push_back(absent);
    // Entries already in the journal are counted first, so that only those added by this run are
    // checked.
    const std::size_t journalled = readChangeJournal().entries.size();

    answerBulk([](BulkAssignDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Set IP Addresses of 20 Devices");
        typeInto(dialog.firstAddressEdit(), {type("127.3.0.1/16")});
        typeInto(dialog.gatewayEdit(), {type("127.3.255.254")});
        QTableWidget* preview = dialog.preview();
        ASSERT_EQ(preview->rowCount(), 20);
        EXPECT_EQ(preview->item(0, 3)->text(), "127.1.0.1");
        EXPECT_EQ(preview->item(0, 4)->text(), "127.3.0.1");
        EXPECT_EQ(preview->item(19, 4)->text(), "127.3.0.20");
        EXPECT_EQ(preview->item(19, 0)->text().toStdString(), macText(0x20));
        EXPECT_TRUE(preview->item(3, 5)->text().isEmpty());
    });
    ProgressWatch watch;
    m_actions->setIpAddresses(chosen);

    ASSERT_EQ(watch.results.size(), 20u) << "no results shown";
    for (int k = 1; k <= 20; ++k) {
        std::string expected = "verified: answers at 127.3.0." + std::to_string(k);
        if (k == 5) expected = "refused: Wrong password";
        if (k == 20) expected = "no answer";
        EXPECT_EQ(watch.results[k - 1], expected) << k;
        if (k != 5 && k != 20) {
            EXPECT_THAT(deviceState(k), HasSubstr("ip=127.3.0." + std::to_string(k) +
                                                  " mask=255.255.0.0 gw=127.3.255.254"));
        }
    }
    EXPECT_THAT(watch.summary, HasSubstr("18 of 20 devices took their new settings."));
    EXPECT_THAT(deviceState(5), HasSubstr("ip=127.1.0.5 "));
    // One search verified them all, and it became the window's list.
    EXPECT_EQ(m_searchRestarts, 1);
    const JournalContents journal = readChangeJournal();
    // Refused and unanswered devices are journalled too, hence 20 new entries of which 18 are
    // verified.
    ASSERT_EQ(journal.entries.size(), journalled + 20);
    int verified = 0;
    for (std::size_t i = journalled; i < journal.entries.size(); ++i) {
        verified += journal.entries[i].result == "verified";
        EXPECT_EQ(journal.entries[i].via, "window bulk");
    }
    EXPECT_EQ(verified, 18);
}

TEST_F(BulkAssignmentTest, CancelStopsAfterTheCurrentDevice) {
    std::vector<json> devices;
    for (int k = 1; k <= 5; ++k) {
        json d = simDevice(k, ("127.1.0." + std::to_string(k)).c_str(), "slow");
        // The delay keeps a row at "sending..." for many 5 ms ticks, so the watch can catch it.
        d["set_address_delay_ms"] = 300;
        devices.push_back(d);
    }
    ASSERT_TRUE(start(devices));
    answerBulk(
        [](BulkAssignDialog& dialog) { typeInto(dialog.firstAddressEdit(), {type("127.4.0.1")}); });
    // While the second device is being sent.
    ProgressWatch watch([](QTableWidget& table) {
        // The cell may not exist yet, so it is tested before its text is read.
        return table.item(1, 4) && table.item(1, 4)->text() == "sending...";
    });
    m_actions->setIpAddresses(devicesOf(*this, 5));
    EXPECT_TRUE(watch.cancelled);
    ASSERT_EQ(watch.results.size(), 5u);
    EXPECT_EQ(watch.results[0], "verified: answers at 127.4.0.1");
    // The device in progress at the time of Cancel is still completed and verified; only rows 2 to
    // 4 are left unsent.
    EXPECT_EQ(watch.results[1], "verified: answers at 127.4.0.2");
    for (int r = 2; r < 5; ++r) EXPECT_EQ(watch.results[r], "not sent (cancelled)");
    EXPECT_EQ(logged("SetAddressRequest").size(), 2u);
    EXPECT_THAT(deviceState(3), HasSubstr("ip=127.1.0.3 "));
}

TEST_F(BulkAssignmentTest, APreviewGoesToAProvisioningFileAndComesBackWithZelkctlsMessages) {
    ASSERT_TRUE(
        start({simDevice(1, "127.1.0.1"), simDevice(2, "127.1.0.2"), simDevice(3, "127.1.0.3")}));
    QTemporaryDir dir;
    const QString saved = dir.filePath("plan.csv");
    const QString broken = dir.filePath("broken.csv");
    std::ofstream(broken.toStdString()) << "mac,ip\n02:5A:00:00:00:01,127.9.0.300\n";
    std::string brokenText;
    answerBulk([&](BulkAssignDialog& dialog) {
        typeInto(dialog.firstAddressEdit(), {type("127.5.0.1")});
        ASSERT_TRUE(dialog.saveProvisioningFile(saved));
        typeInto(dialog.firstAddressEdit(), {type("127.6.0.1")});
        // The box opens inside this answer, so a timer of its own answers it.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            brokenText = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_FALSE(dialog.loadProvisioningFile(broken));
        ASSERT_TRUE(dialog.loadProvisioningFile(saved));
        EXPECT_EQ(dialog.preview()->item(2, 4)->text(), "127.5.0.3");
        // Two devices meant for one address are noted.
        typeInto(dialog.firstAddressEdit(), {type("127.1.0.2")});
        EXPECT_THAT(dialog.preview()->item(0, 5)->text().toStdString(),
                    HasSubstr("Another listed device (" + macText(2) +
                              ") already has the address 127.1.0.2."));
        // Counted on past the last unicast address, the addresses are refused as in the
        // Set IP Address dialog.
        dialog.firstAddressEdit()->setText("223.255.255.255");
        ASSERT_EQ(dialog.preview()->rowCount(), 3);
        EXPECT_FALSE(dialog.applyButton()->isEnabled());
        EXPECT_EQ(dialog.preview()->item(0, 5)->text().toStdString().find("IP address:"),
                  std::string::npos);
        EXPECT_THAT(dialog.preview()->item(1, 5)->text().toStdString(),
                    HasSubstr("IP address: a multicast address (224.0.0.0/4) is no device's."));
        ASSERT_TRUE(dialog.loadProvisioningFile(saved));
        EXPECT_TRUE(dialog.applyButton()->isEnabled());
        // Leaving by Cancel means that no request may reach a device, which the empty log confirms
        // below.
        clickCancel(dialog);
    });
    m_actions->setIpAddresses(devicesOf(*this, 3));
    EXPECT_THAT(brokenText, HasSubstr("holds 1 error(s); nothing was loaded:"));
    EXPECT_THAT(brokenText, HasSubstr("line 2: "));
    EXPECT_TRUE(logged("SetAddressRequest").empty());
    std::ifstream in(saved.toStdString());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The file is compared byte for byte, including the CRLF line ends and the mask and gateway
    // that the test never typed.
    EXPECT_EQ(text, "mac,ip,mask,gateway\r\n" + macText(1) + ",127.5.0.1,255.0.0.0,127.0.0.1\r\n" +
                        macText(2) + ",127.5.0.2,255.0.0.0,127.0.0.1\r\n" + macText(3) +
                        ",127.5.0.3,255.0.0.0,127.0.0.1\r\n");
}

}  // namespace
}  // namespace zelk::test
