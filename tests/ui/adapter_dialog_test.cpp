// The Choose Adapter dialog in a namespace with two adapters, 10.200.0.1 and 10.200.1.1, and
// a third address, 192.168.77.1, whose host-order value is above 2^31.
#include "ui/adapter_dialog.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>

#include "program_fixture.h"
#include "ui/program_settings.h"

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
        ASSERT_TRUE(storeAdapter(0));
    }

    static std::uint32_t chosen() {
        const auto adapter = getChosenAdapter();
        return adapter ? ntohl(*adapter) : 0;
    }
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
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 0},           // first run: the first row
        {0x0A000001, 0},  // no longer among the addresses: the first row
        {kAdapter1, 1},
        {kHighAddress, 2},  // above 2^31
    };
    for (const auto& [value, row] : cases) {
        ASSERT_TRUE(storeAdapter(value));
        run([&](AdapterDialog& dialog) {
            QListWidget* list = dialog.addressList();
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(0)->text().toStdString(), "10.200.0.1");
            EXPECT_EQ(list->item(1)->text().toStdString(), "10.200.1.1");
            EXPECT_EQ(list->item(2)->text().toStdString(), "192.168.77.1");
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
        dialog.addressList()->setCurrentRow(2);
        QTest::keyClick(dialog.addressList(), Qt::Key_Return);  // the default button
    });
    EXPECT_EQ(chosen(), kHighAddress);
    EXPECT_EQ(storedAdapter(), kHighAddress);
    // Written as an unsigned number; an older signed form reads the same.
    EXPECT_EQ(openProgramSettings()->value("General/LastAdapter").toString().toStdString(),
              "3232255233");
    openProgramSettings()->setValue("General/LastAdapter", "-1062712063");
    EXPECT_EQ(storedAdapter(), kHighAddress);
}

TEST_F(AdapterDialogTest, StoringTheChoiceLeavesTheRestOfTheSettingsFileAsWritten) {
    const QString path = openProgramSettings()->fileName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Device]\nDefaultPassword=pa;ss,word\n");
    file.close();
    run([&](AdapterDialog& dialog) {
        dialog.addressList()->setCurrentRow(1);
        standardButton(dialog, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(storedAdapter(), kAdapter1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("DefaultPassword=pa;ss,word\n"));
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
        const QPoint at = list->visualItemRect(list->item(1)).center();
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
        dialog->addressList()->setCurrentRow(1);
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
