// The Choose Adapter dialog in a namespace with two adapters, 10.200.0.1 and 10.200.1.1, and
// a third address, 192.168.77.1, whose host-order value is above 2^31.
#include "ui/adapter_dialog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "program_fixture.h"
#include "settings/settings_file.h"
#include "settings/settings_path.h"
#include "ui/adapter_settings.h"
#include "ui/program_settings.h"
#include "ui/status_line.h"

namespace zelk::test {
namespace {

constexpr std::uint32_t kAdapter0 = 0x0AC80001;     // 10.200.0.1, host order
constexpr std::uint32_t kAdapter1 = 0x0AC80101;     // 10.200.1.1
constexpr std::uint32_t kHighAddress = 0xC0A84D01;  // 192.168.77.1

class AdapterDialogTest : public ProgramTest {
  protected:
    static void SetUpTestSuite() {
        requireNetworkNamespace();
        ASSERT_EQ(std::system("ip addr add 192.168.77.1/24 dev zelkadapter1 2>/dev/null || true"),
                  0);
    }
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_EQ(getLocalAddressCount(), 3);
        // Every test starts as a first start: no settings file.
        std::filesystem::remove(settingsFilePath());
    }

    static std::uint32_t chosen() { return getChosenAdapter().value_or(0); }
    static QPushButton* standardButton(AdapterDialog& dialog, QDialogButtonBox::StandardButton b) {
        return dialog.findChild<QDialogButtonBox*>()->button(b);
    }

    // Runs the dialog as the worker does; answer acts on it and must end it.
    void run(const std::function<void(AdapterDialog&)>& answer) {
        ModalAnswer modal([&](QWidget& widget) {
            auto* dialog = qobject_cast<AdapterDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
            if (dialog->isVisible()) dialog->reject();  // a failed answer must not hang
        });
        runAdapterDialog(nullptr);
        EXPECT_TRUE(modal.answered());
    }
};

TEST_F(AdapterDialogTest, ListsTheAddressesAndPreselectsTheStoredOne) {
    // A settings file of the version before (LastAdapter alone) reads as that address.
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 0},           // first run: All adapters
        {0x0A000001, 0},  // no longer among the addresses: All adapters
        {kAdapter1, 2},
        {kHighAddress, 3},  // above 2^31
    };
    for (const auto& [value, row] : cases) {
        ASSERT_TRUE(storeAdapter(value));
        run([&](AdapterDialog& dialog) {
            QListWidget* list = dialog.addressList();
            ASSERT_EQ(list->count(), 4);
            EXPECT_EQ(list->item(0)->text().toStdString(), "All adapters");
            // Each address with its interface's name, in the system's order.
            EXPECT_EQ(list->item(1)->text().toStdString(), "10.200.0.1  (zelkadapter0)");
            EXPECT_EQ(list->item(2)->text().toStdString(), "10.200.1.1  (zelkadapter1)");
            EXPECT_EQ(list->item(3)->text().toStdString(), "192.168.77.1  (zelkadapter1)");
            EXPECT_EQ(list->currentRow(), row) << std::hex << value;
            EXPECT_EQ(dialog.focusWidget(), list);
            EXPECT_EQ(dialog.windowTitle().toStdString(), "Choose Adapter for Discovery");
            EXPECT_FALSE(list->accessibleName().isEmpty());
            standardButton(dialog, QDialogButtonBox::Cancel)->click();
        });
    }
}

TEST_F(AdapterDialogTest, OkChoosesAndStoresTheSelectedAddress) {
    ASSERT_TRUE(storeAdapter(kAdapter0));
    run([&](AdapterDialog& dialog) { standardButton(dialog, QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(chosen(), kAdapter0);
    EXPECT_EQ(storedAdapter(), kAdapter0);

    run([&](AdapterDialog& dialog) {
        dialog.addressList()->setCurrentRow(3);
        QTest::keyClick(dialog.addressList(), Qt::Key_Return);  // the default button
    });
    EXPECT_EQ(chosen(), kHighAddress);
    EXPECT_EQ(storedAdapter(), kHighAddress);
    // Written as an unsigned number; an older signed form reads the same.
    EXPECT_EQ(readSetting(kLastAdapterSetting).value, "3232255233");
    std::string error;
    ASSERT_TRUE(writeSetting(kLastAdapterSetting, "-1062712063", error)) << error;
    EXPECT_EQ(storedAdapter(), kHighAddress);
}

TEST_F(AdapterDialogTest, StoringTheChoiceLeavesTheRestOfTheSettingsFileAsWritten) {
    const QString path = QString::fromStdString(settingsFilePath().string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Device]\nDefaultPassword=pa;ss,word\n");
    file.close();
    run([&](AdapterDialog& dialog) {
        dialog.addressList()->setCurrentRow(2);
        standardButton(dialog, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(storedAdapter(), kAdapter1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("DefaultPassword=pa;ss,word\n"));
}

// The choice still holds for this run; the user is told it will not be remembered, and why.
TEST_F(AdapterDialogTest, AChoiceThatCannotBeRememberedIsUsedAndReported) {
    const std::filesystem::path path = settingsFilePath();
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);  // a folder in the file's place
    QString shown;
    std::optional<ModalAnswer> box;  // armed once the dialog is answered: the box follows it
    run([&](AdapterDialog& dialog) {
        dialog.addressList()->setCurrentRow(2);
        standardButton(dialog, QDialogButtonBox::Ok)->click();
        box.emplace([&](QWidget& widget) {
            if (auto* message = qobject_cast<QMessageBox*>(&widget)) shown = message->text();
            widget.close();
        });
    });
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->answered());
    std::filesystem::remove(path);
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(shown.toStdString(),
              "The chosen adapter is used now, but it could not be "
              "remembered in " +
                  path.string() + ": Is a directory");
}

TEST_F(AdapterDialogTest, CancelEscapeCloseBoxAndNoSelectionLeaveChoiceAndSettingAlone) {
    ASSERT_TRUE(storeAdapter(kAdapter1));
    const std::function<void(AdapterDialog&)> endings[] = {
        [&](AdapterDialog& d) {
            d.addressList()->setCurrentRow(0);
            standardButton(d, QDialogButtonBox::Cancel)->click();
        },
        [](AdapterDialog& d) { QTest::keyClick(d.addressList(), Qt::Key_Escape); },
        [](AdapterDialog& d) { d.close(); },
        [&](AdapterDialog& d) {  // OK with no row selected
            d.addressList()->clearSelection();
            standardButton(d, QDialogButtonBox::Ok)->click();
        },
    };
    for (const auto& ending : endings) {
        run(ending);
        EXPECT_EQ(chosen(), 0u);
        EXPECT_EQ(storedAdapter(), kAdapter1);
    }
}

TEST_F(AdapterDialogTest, DoubleClickOnARowActsAsOk) {
    run([&](AdapterDialog& dialog) {
        QListWidget* list = dialog.addressList();
        const QPoint at = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(storedAdapter(), kAdapter1);
}

TEST_F(AdapterDialogTest, TheWorkerAsksOnceAtItsStartAndDiscoversThroughTheChoice) {
    // The devices are on the second adapter only.
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    int asked = 0;
    ModalAnswer modal([&](QWidget& widget) {
        auto* dialog = qobject_cast<AdapterDialog*>(&widget);
        ASSERT_NE(dialog, nullptr);
        ++asked;
        // Owned by the main window, which is already on screen.
        EXPECT_EQ(dialog->parentWidget(), m_window);
        dialog->addressList()->setCurrentRow(2);
        dialog->accept();
    });
    ASSERT_TRUE(startTheProgram());
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(storedAdapter(), kAdapter1);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// The devices are on the second adapter; the program starts on the first and is moved
// over with Change Adapter..., without a restart.
TEST_F(AdapterDialogTest, ChangeAdapterMovesTheNextRequestToTheNewChoice) {
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    auto answerWithRow = [](int row) {
        return [row](QWidget& widget) {
            auto* dialog = qobject_cast<AdapterDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->addressList()->setCurrentRow(row);
            dialog->accept();
        };
    };
    {
        ModalAnswer first(answerWithRow(1));
        ASSERT_TRUE(startTheProgram());
        ASSERT_TRUE(waitUntil([&] { return rowsOf(window())[0].ip == "No devices found."; }));
    }
    const std::string before = window().statusLine()->text().toStdString();
    EXPECT_NE(before.find("Adapter: 10.200.0.1 (zelkadapter0)"), std::string::npos) << before;
    EXPECT_NE(before.find("No device answered through the adapter 10.200.0.1 (zelkadapter0)."),
              std::string::npos)
        << before;

    const std::size_t from = m_sim.lineCount();
    {
        ModalAnswer second(answerWithRow(2));
        window().statusLine()->changeAdapterButton()->click();
        EXPECT_TRUE(second.answered());
    }
    ASSERT_TRUE(waitForRows(2));
    const auto requests = m_sim.linesContaining("DiscoveryRequest", from);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("recv 10.200.1.1:"), std::string::npos) << requests[0];
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(storedAdapter(), kAdapter1);  // still remembered as the address
    const std::string after = window().statusLine()->text().toStdString();
    EXPECT_NE(after.find("Adapter: 10.200.1.1 (zelkadapter1)"), std::string::npos) << after;
    EXPECT_EQ(after.find("firewall"), std::string::npos) << after;

    // Cancel changes nothing and starts no search.
    const std::size_t later = m_sim.lineCount();
    {
        ModalAnswer cancel([](QWidget& widget) { static_cast<QDialog&>(widget).reject(); });
        window().statusLine()->changeAdapterButton()->click();
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_FALSE(window().refreshPending());
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_TRUE(m_sim.linesContaining("DiscoveryRequest", later).empty());
}

// An adapter that has left the host by the time the worker takes the change: said in a
// box, and discovery goes on where it was.
TEST_F(AdapterDialogTest, AChangeTheWorkerCannotMakeIsShownAndDiscoveryStaysWhereItWas) {
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    {
        ModalAnswer first([](QWidget& widget) {
            auto* dialog = qobject_cast<AdapterDialog*>(&widget);
            dialog->addressList()->setCurrentRow(2);
            dialog->accept();
        });
        ASSERT_TRUE(startTheProgram());
        ASSERT_TRUE(waitForRows(2));
    }
    std::string box;
    ModalAnswer boxAnswer([&](QWidget& widget) {
        auto* message = qobject_cast<QMessageBox*>(&widget);
        ASSERT_NE(message, nullptr);
        box = message->text().toStdString();
        message->accept();
    });
    requestAdapterChange(0x0AC80909);  // 10.200.9.9: no interface has it
    window().refresh();
    ASSERT_TRUE(waitUntil([&] { return boxAnswer.answered(); }));
    EXPECT_NE(box.find("Discovery could not change to the adapter 10.200.9.9"), std::string::npos)
        << box;
    EXPECT_NE(box.find("Binding socket failed! Error: 99"), std::string::npos) << box;
    EXPECT_NE(box.find("It goes on through 10.200.1.1 (zelkadapter1)."), std::string::npos) << box;
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(chosen(), kAdapter1);
}

}  // namespace
}  // namespace zelk::test

namespace zelk::test {
namespace {

// A first start: Enter takes the preselected All adapters, and the devices behind both
// adapters are listed with their interface's name; the choice is kept for every start.
TEST_F(AdapterDialogTest, AtAFirstStartEnterSearchesEveryAdapterAndNamesEachDevicesOne) {
    SimulatorProcess second;
    ASSERT_TRUE(m_sim.startWithConfig(devicesBehind(0), {"--interface-address", "10.200.0.1"}));
    ASSERT_TRUE(second.startWithConfig(devicesBehind(1), {"--interface-address", "10.200.1.1"}));
    {
        ModalAnswer enter([](QWidget& widget) {
            auto* dialog = qobject_cast<AdapterDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->addressList()->currentRow(), 0);
            dialog->atEveryStartBox()->setChecked(true);
            QTest::keyClick(dialog->addressList(), Qt::Key_Return);
        });
        ASSERT_TRUE(startTheProgram());
        ASSERT_TRUE(waitForRows(4));
        EXPECT_TRUE(enter.answered());
    }
    EXPECT_TRUE(searchingAllAdapters());
    const DeviceTableModel& model = window().model();
    ASSERT_TRUE(model.adapterColumnShown());
    EXPECT_EQ(model.headerData(DeviceTableModel::kAdapterColumn, Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .toStdString(),
              "Adapter");
    for (int row = 0; row < 4; ++row) {
        const std::string name =
            model.index(row, ColumnName).data(Qt::DisplayRole).toString().toStdString();
        const std::string adapter = model.index(row, DeviceTableModel::kAdapterColumn)
                                        .data(Qt::DisplayRole)
                                        .toString()
                                        .toStdString();
        EXPECT_EQ(adapter, name == "Behind 0" ? "zelkadapter0" : "zelkadapter1") << name;
    }
    const std::string status = window().statusLine()->text().toStdString();
    EXPECT_NE(status.find("per adapter: zelkadapter0: 2, zelkadapter1: 2"), std::string::npos)
        << status;
    // (and lo after them: the group's route in the test namespace)
    EXPECT_NE(status.find("Adapter: all adapters (zelkadapter0, zelkadapter1"), std::string::npos)
        << status;

    // The address is not touched; the choice and the check box are stored beside it.
    EXPECT_EQ(storedAdapter(), 0u);
    const StoredAdapterChoice stored = storedAdapterChoice();
    EXPECT_TRUE(stored.all);
    EXPECT_TRUE(stored.atEveryStart);
    // And so the next start asks nothing.
    setChosenAdapter(0);
    chooseAdapterAtStart(nullptr);
    EXPECT_TRUE(searchingAllAdapters());
}

TEST_F(AdapterDialogTest, AnInterfaceThatCannotSendMulticastIsListedGreyedWithTheReason) {
    ASSERT_EQ(std::system("ip link set zelkadapter0 multicast off"), 0);
    run([&](AdapterDialog& dialog) {
        QListWidget* list = dialog.addressList();
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(1)->text().toStdString(),
                  "10.200.0.1  (zelkadapter0) - not usable: no multicast");
        EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
        EXPECT_TRUE(list->item(2)->flags() & Qt::ItemIsEnabled);
        standardButton(dialog, QDialogButtonBox::Cancel)->click();
    });
    ASSERT_EQ(std::system("ip link set zelkadapter0 multicast on"), 0);
}

}  // namespace
}  // namespace zelk::test
