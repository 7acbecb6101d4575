// The status line and Change Adapter... with the real worker against the simulator: the
// counts after a pass, the hint when nothing answers, and a change of adapter at run time
// that moves the next request (ui_gui_tests has one adapter, ui_adapter_tests two).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <regex>

#include "program_fixture.h"
#include "ui/adapter_dialog.h"
#include "ui/diagnosis_dialog.h"
#include "ui/program_settings.h"
#include "ui/status_line.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

std::string statusOf(MainWindow& window) {
    return window.statusLine()->text().toStdString();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ProgramTest, TheStatusLineCountsThePassesDevicesAndWhatItLeftOut) {
    // Each reply is followed by a datagram with the wrong magic: three malformed ones.
    ASSERT_TRUE(m_sim.start({"--devices", "3", "--junk-after", "wrong-magic"}));
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(3));
    std::string status = statusOf(window());
    EXPECT_TRUE(std::regex_search(status, std::regex("^Devices listed: 3; last search ended: "
                                                     "[0-9]{2}:[0-9]{2}:[0-9]{2}; malformed "
                                                     "replies: 3\n")))
        << status;
    EXPECT_TRUE(contains(status, "Adapter: chosen by the system")) << status;
    EXPECT_FALSE(contains(status, "firewall")) << status;
    EXPECT_FALSE(contains(status, "beyond")) << status;

    window().filterField()->setText("Device 2");
    EXPECT_TRUE(contains(statusOf(window()), "Devices listed: 3, shown: 1;")) << statusOf(window());
}

TEST_F(ProgramTest, WhenNothingAnswersTheStatusLineNamesTheAdapterAndTheFirewallRule) {
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(window())[0].ip == "No devices found."; }));
    const std::string status = statusOf(window());
    EXPECT_TRUE(contains(status, "Devices listed: 0;")) << status;
    EXPECT_TRUE(contains(status,
                         "No device answered through the adapter chosen by the system. "
                         "A firewall on this computer must let in UDP from port 2362; \"Why "
                         "is a device missing?\" says what stops the replies, and the section "
                         "\"Running it on a real network\" of the README (/"))
        << status;
    EXPECT_TRUE(contains(status, "/share/doc/zelk-node-setup/README.md) gives the rules."))
        << status;
    // A new search takes the hint away until it has ended.
    button(window(), "refreshButton")->click();
    EXPECT_FALSE(contains(statusOf(window()), "firewall"));
}

// An empty search: the status line's button (Alt+W) opens the report of that search, which
// the keyboard reads and Copy puts on the clipboard whole.
TEST_F(ProgramTest, TheStatusLinesButtonOpensTheReportOfTheLastSearch) {
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(window())[0].ip == "No devices found."; }));
    ASSERT_TRUE(activate(&window()));
    QApplication::clipboard()->clear();
    std::string report, heading, reportName, focusName;
    bool readOnly = false;
    ModalAnswer answer([&](QWidget& dialog) {
        heading = dialog.windowTitle().toStdString();
        auto* text = dialog.findChild<QPlainTextEdit*>("diagnosisReport");
        ASSERT_NE(text, nullptr);
        report = text->toPlainText().toStdString();
        readOnly = text->isReadOnly();
        reportName = text->accessibleName().toStdString();
        focusName = dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "";
        dialog.findChild<QPushButton*>("copyReportButton")->click();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QWidget* list = window().deviceView();
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list; }));
    QTest::keyClick(list, Qt::Key_W, Qt::AltModifier);
    // A mnemonic clicks its button a moment later, as a mouse would.
    ASSERT_TRUE(waitUntil([&] { return answer.answered(); }));
    EXPECT_EQ(heading, "Why is a device missing?");
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(reportName, "Diagnosis report");
    EXPECT_EQ(focusName, "diagnosisReport");
    EXPECT_TRUE(contains(report, "Devices found in the last search: 0\n")) << report;
    EXPECT_TRUE(contains(report, "Interface zelkadapter0\n  Address: 10.200.0.1/24\n")) << report;
    EXPECT_TRUE(contains(report, "- No device answered")) << report;
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), report);
}

}  // namespace
}  // namespace zelk::test
