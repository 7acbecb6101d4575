// The Choose Adapter dialog in a namespace with two adapters, 10.200.0.1 and 10.200.1.1, and
// a third address, 192.168.77.1, whose host-order value is above 2^31.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <cstdlib>

#include "program_fixture.h"
#include "ui/adapter_dlg.h"

namespace zelk::test {
namespace {

constexpr std::uint32_t kAdapter0 = 0x0AC80001;     // 10.200.0.1, host order
constexpr std::uint32_t kAdapter1 = 0x0AC80101;     // 10.200.1.1
constexpr std::uint32_t kHighAddress = 0xC0A84D01;  // 192.168.77.1

class AdapterDialog : public ProgramTest {
  protected:
    static void SetUpTestSuite() {
        requireNetworkNamespace();
        ASSERT_EQ(std::system("ip addr add 192.168.77.1/24 dev zelkadapter1 2>/dev/null || true"),
                  0);
    }
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_EQ(getLocalAddressCount(), 3);
        writeStored(0);
    }

    static std::uint32_t stored() {
        return AfxGetApp()->GetProfileInt(kProfileSection, kLastAdapterEntry, 0);
    }
    static void writeStored(std::uint32_t value) {
        AfxGetApp()->SetRegistryKey("Zelk");
        ASSERT_TRUE(AfxGetApp()->WriteProfileInt(kProfileSection, kLastAdapterEntry,
                                                 static_cast<int>(value)));
    }
    static QListWidget* listBox(CDialog& dialog) {
        return qobject_cast<QListWidget*>(controlWidget(dialog, IDC_ADAPTER_LIST));
    }
    static std::uint32_t chosen() {
        const auto adapter = getChosenAdapter();
        return adapter ? ntohl(*adapter) : 0;
    }

    // Runs the dialog; answer acts on it (and must end it).
    void run(const std::function<void(CAdapterDlg&)>& answer) {
        m_hooks.answerNextModal(IDD_CHOOSE_ADAPTER, [&](CDialog& dialog) {
            answer(static_cast<CAdapterDlg&>(dialog));
        });
        runAdapterDialog();
        EXPECT_TRUE(m_hooks.unansweredModals().empty());
    }
};

TEST_F(AdapterDialog, ListsTheAddressesAndPreselectsTheStoredOne) {
    const std::pair<std::uint32_t, int> cases[] = {
        {0, 0},           // first run: the first row
        {0x0A000001, 0},  // no longer among the addresses: the first row
        {kAdapter1, 1},
        {kHighAddress, 2},  // above 2^31, through the int setting
    };
    for (const auto& [value, row] : cases) {
        writeStored(value);
        run([&](CAdapterDlg& dialog) {
            QListWidget* list = listBox(dialog);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(0)->text().toStdString(), "10.200.0.1");
            EXPECT_EQ(list->item(1)->text().toStdString(), "10.200.1.1");
            EXPECT_EQ(list->item(2)->text().toStdString(), "192.168.77.1");
            EXPECT_EQ(dialog.m_adapterList.GetItemData(2), kHighAddress);
            EXPECT_EQ(dialog.m_adapterList.GetCurSel(), row) << std::hex << value;
            EXPECT_EQ(dialog.GetSafeWidget()->focusWidget(), list);
            EXPECT_EQ(dialog.GetWindowText().str(), "Choose Adapter for Discovery");
            clickDlgButton(dialog, IDCANCEL);
        });
    }
}

TEST_F(AdapterDialog, OkChoosesAndStoresTheSelectedAddress) {
    writeStored(kAdapter0);
    run([](CAdapterDlg& dialog) { clickDlgButton(dialog, IDOK); });  // preselected, again
    EXPECT_EQ(chosen(), kAdapter0);
    EXPECT_EQ(stored(), kAdapter0);

    run([](CAdapterDlg& dialog) {
        dialog.m_adapterList.SetCurSel(2);
        clickDlgButton(dialog, IDOK);
    });
    EXPECT_EQ(chosen(), kHighAddress);
    EXPECT_EQ(stored(), kHighAddress);
}

TEST_F(AdapterDialog, CancelEscapeAndNoSelectionLeaveChoiceAndProfileAlone) {
    writeStored(kAdapter1);
    const std::function<void(CAdapterDlg&)> endings[] = {
        [](CAdapterDlg& d) {
            d.m_adapterList.SetCurSel(0);
            clickDlgButton(d, IDCANCEL);
        },
        [](CAdapterDlg& d) { QTest::keyClick(listBox(d), Qt::Key_Escape); },
        [](CAdapterDlg& d) { d.GetSafeWidget()->close(); },
        [](CAdapterDlg& d) {  // OK with no row selected
            d.m_adapterList.SetCurSel(-1);
            clickDlgButton(d, IDOK);
        },
    };
    for (const auto& ending : endings) {
        run(ending);
        EXPECT_EQ(chosen(), 0u);
        EXPECT_EQ(stored(), kAdapter1);
    }
}

TEST_F(AdapterDialog, DoubleClickOnARowActsAsOk) {
    bool ended = false;
    run([&](CAdapterDlg& dialog) {
        QListWidget* list = listBox(dialog);
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        ended = dialog.isEnding();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(stored(), kAdapter1);
}

TEST_F(AdapterDialog, TheWorkerAsksOnceAtItsStartAndDiscoversThroughTheChoice) {
    // The devices are on the second adapter only.
    ASSERT_TRUE(m_sim.start({"--devices", "2", "--interface-address", "10.200.1.1"}));
    m_hooks.answerNextModal(IDD_CHOOSE_ADAPTER, [](CDialog& dialog) {
        static_cast<CAdapterDlg&>(dialog).m_adapterList.SetCurSel(1);
        clickDlgButton(dialog, IDOK);
    });
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(chosen(), kAdapter1);
    EXPECT_EQ(stored(), kAdapter1);
    EXPECT_TRUE(m_hooks.unansweredModals().empty());
}

}  // namespace
}  // namespace zelk::test
