// The window while discovery searches two adapters (10.200.0.1 and 10.200.1.1, each with a
// simulator behind it, and lo, the group's route in the test namespace): its first size
// with the Adapter column, and a verified address change. ui_adapter_tests runs it on a
// wide screen, ui_adapter_layout_small_screen on one too narrow for every column.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "net/adapter_set.h"
#include "net/engine_timings.h"
#include "program_fixture.h"
#include "settings/settings_path.h"
#include "ui/adapter_dialog.h"
#include "ui/address_edit.h"
#include "ui/set_address_dialog.h"
#include "ui/status_line.h"

namespace zelk::test {
namespace {

class AdaptersWindowTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::remove(settingsFilePath());
        EngineTimings timings = engineTimings();
        timings.settlePause = std::chrono::milliseconds(100);
        setEngineTimings(timings);
    }
    void TearDown() override {
        EngineTimings timings = engineTimings();
        timings.settlePause = EngineTimings{}.settlePause;
        setEngineTimings(timings);
        ProgramTest::TearDown();
    }

    // The program searching every adapter, its first search listing all four devices.
    void startOnAllAdapters() {
        ASSERT_TRUE(m_sim.startWithConfig(devicesBehind(0), {"--interface-address", "10.200.0.1"}));
        ASSERT_TRUE(
            m_second.startWithConfig(devicesBehind(1), {"--interface-address", "10.200.1.1"}));
        ModalAnswer allAdapters([](QWidget& widget) {
            auto* dialog = qobject_cast<AdapterDialog*>(&widget);
            ASSERT_NE(dialog, nullptr);
            dialog->accept();  // All adapters is preselected at a first start
        });
        ASSERT_TRUE(startTheProgram());
        ASSERT_TRUE(waitForRows(4));
        ASSERT_TRUE(allAdapters.answered());
        ASSERT_TRUE(searchingAllAdapters());
    }

    int rowNamed(const char* mac) const {
        for (int row = 0; row < m_window->model().rowCount(); ++row)
            if (m_window->model().index(row, ColumnMac).data().toString() == QLatin1String(mac))
                return row;
        return -1;
    }

    SimulatorProcess m_second;
};

// At its first size the window shows every column, the Adapter column too, when the screen
// has room for them; on a narrower screen it takes the screen's width and the list scrolls.
// The status line counts only the adapters that listed devices.
TEST_F(AdaptersWindowTest, TheFirstSizeShowsEveryColumnWhereTheScreenHasRoom) {
    startOnAllAdapters();
    ASSERT_TRUE(window().model().adapterColumnShown());
    drainEvents();
    const QTableView* view = window().deviceView();
    const QHeaderView* header = view->horizontalHeader();
    const int adapterEnd = header->sectionViewportPosition(DeviceTableModel::kAdapterColumn) +
                           header->sectionSize(DeviceTableModel::kAdapterColumn);
    const int room = window().screen()->availableGeometry().width();
    int columns = 0;
    for (int column = 0; column < header->count(); ++column) columns += header->sectionSize(column);
    if (columns + (window().width() - view->viewport()->width()) <= room) {
        EXPECT_LE(adapterEnd, view->viewport()->width());
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        EXPECT_LE(window().frameGeometry().right(), window().screen()->availableGeometry().right());
    } else {
        EXPECT_GE(window().frameGeometry().width(), room - 1);
        EXPECT_LE(window().frameGeometry().width(), room);
    }
    const std::string status = window().statusLine()->text().toStdString();
    EXPECT_NE(status.find("per adapter: zelkadapter0: 2, zelkadapter1: 2"), std::string::npos)
        << status;
    EXPECT_EQ(status.find("lo: 0"), std::string::npos) << status;
}

// The search that checks a change goes out through every adapter, as the worker's do: the
// device behind the second adapter is found at its new address, the others stay listed,
// and the status line names the adapters searched.
TEST_F(AdaptersWindowTest, AVerifiedChangeSearchesEveryAdapterAndTheStatusLineNamesThem) {
    startOnAllAdapters();
    const int row = rowNamed("02:5A:00:00:01:01");
    ASSERT_GE(row, 0);
    clickRow(window(), row);

    QStringList boxes;
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* dialog = qobject_cast<SetAddressDialog*>(modal)) {
            dialog->ipAddressEdit()->setText(QStringLiteral("127.2.0.9"));
            dialog->okButton()->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->accept();
        } else if (auto* other = qobject_cast<QDialog*>(modal);
                   other && other->findChild<QLineEdit*>()) {
            boxes << QStringLiteral("unexpected: ") + other->windowTitle();
            other->reject();
        }
    });
    answerer.start();
    window().setIpAddressOfSelectedDevice();
    answerer.stop();

    EXPECT_EQ(boxes.join(u'|').toStdString(), "Device 02:5A:00:00:01:01 now answers at 127.2.0.9.");
    ASSERT_TRUE(waitForRows(4));
    EXPECT_EQ(window()
                  .model()
                  .index(rowNamed("02:5A:00:00:01:01"), ColumnAddress)
                  .data()
                  .toString()
                  .toStdString(),
              "127.2.0.9");
    const std::string status = window().statusLine()->text().toStdString();
    EXPECT_NE(status.find("Adapter: all adapters (zelkadapter0, zelkadapter1"), std::string::npos)
        << status;
    EXPECT_EQ(status.find("none usable"), std::string::npos) << status;
}

}  // namespace
}  // namespace zelk::test
