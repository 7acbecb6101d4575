// The device actions the window asks for: several rows selected, the keyboard in the
// visual order with its mnemonics and keys, a double click on a row.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "main_window_fixture.h"
#include "net/discovery_worker.h"
#include "registry/device_list.h"
#include "ui/about_dialog.h"
#include "ui/discovery_bridge.h"
#include "ui/status_line.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

using namespace std::chrono_literals;

// Several rows selected: Set IP Address... hands them all over, in the order shown.
TEST_F(MainWindowTest, SetIpAddressWithSeveralRowsSelectedAsksForAllOfThemInTheShownOrder) {
    std::vector<std::vector<DeviceRecord>> bulks;
    QObject::connect(m_window.get(), &MainWindow::setIpAddressesRequested,
                     [&](const std::vector<DeviceRecord>& d) { bulks.push_back(d); });
    deliverPass(*m_window, {testDevice(3, "127.0.0.3", "c", 1), testDevice(1, "127.0.0.1", "a", 1),
                            testDevice(2, "127.0.0.2", "b", 1)});
    clickHeader(*m_window, 0);  // from ascending to descending: 3, 2, 1
    QItemSelectionModel* selection = m_window->deviceView()->selectionModel();
    selection->clearSelection();
    for (int row : {2, 0})
        selection->select(m_window->shownRows().index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    button(*m_window, "setIpButton")->click();
    ASSERT_EQ(bulks.size(), 1u);
    ASSERT_EQ(bulks[0].size(), 2u);
    EXPECT_EQ(mac(bulks[0][0]), macText(3));
    EXPECT_EQ(mac(bulks[0][1]), macText(1));
    EXPECT_TRUE(m_addressed.empty());
}

TEST_F(MainWindowTest, KeyboardFollowsTheVisualOrderMnemonicsAndKeys) {
    deliverPass(*m_window,
                {testDevice(1, "127.0.0.1", "a", 1), testDevice(2, "127.0.0.2", "b", 1)});
    ASSERT_TRUE(activate(m_window.get()));
    // Keys go where the user's would: to the focused control, or the window after a box.
    auto focused = [this]() -> QWidget* {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget : m_window.get();
    };
    QWidget* list = m_window->deviceView();
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == list; }, 2s));
    for (const char* name :
         {"changeAdapterButton", "diagnosisButton", "configureButton", "setIpButton",
          "refreshButton", "autoRefreshBox", "historyButton", "helpButton", "rememberedBox"}) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), m_window->findChild<QWidget*>(name)) << name;
    }
    // Around to the filter field above the list, then the list.
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(m_window->filterField()));
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Enter on the list configures the selected device; Down moves the selection first.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(m_configured.size(), 1u);
    EXPECT_EQ(m_configured[0], macText(2));

    // With nothing selected, Alt+C and Alt+S work on the first row. (A mnemonic animates
    // the button's click, which lands a moment later.)
    m_window->deviceView()->selectionModel()->clearSelection();
    QTest::keyClick(focused(), Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return m_configured.size() == 2; }, 2s));
    EXPECT_EQ(m_configured[1], macText(1));
    m_window->deviceView()->selectionModel()->clearSelection();
    QTest::keyClick(focused(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return m_addressed.size() == 1; }, 2s));
    EXPECT_EQ(m_addressed[0], macText(1));

    // Alt+H and F1 open the About box.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_H, Qt::AltModifier}, std::pair{Qt::Key_F1, Qt::NoModifier}}) {
        ModalAnswer answer([](QWidget& box) {
            EXPECT_NE(qobject_cast<AboutDialog*>(&box), nullptr);
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        QTest::keyClick(focused(), key, modifiers);
        EXPECT_TRUE(waitUntil([&] { return answer.answered(); }, 2s)) << key;
        ASSERT_TRUE(activate(m_window.get()));
    }

    // Esc does not close the window.
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_closes, 0);

    // F5 and Alt+R search again.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F5, Qt::NoModifier}, std::pair{Qt::Key_R, Qt::AltModifier}}) {
        deliverPass(*m_window, {testDevice(1, "127.0.0.1", "a", 1)});
        QTest::keyClick(focused(), key, modifiers);
        EXPECT_TRUE(waitUntil([&] { return m_window->refreshPending(); }, 2s)) << key;
        EXPECT_TRUE(m_window->model().refreshing()) << key;
        ASSERT_TRUE(waitUntil([&] { return !m_window->refreshPending(); }, 5s));
    }
    EXPECT_EQ(g_refreshSignals.load(), 2);

    // Ctrl+Q and the close box close it.
    QTest::keyClick(focused(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_closes, 1);
    m_window->show();
    m_window->close();
    EXPECT_EQ(m_closes, 2);
}

TEST_F(MainWindowTest, DoubleClickOnARowConfiguresThatDevice) {
    deliverPass(*m_window,
                {testDevice(1, "127.0.0.1", "a", 1), testDevice(2, "127.0.0.2", "b", 1)});
    QTableView* view = m_window->deviceView();
    const QPoint at = view->visualRect(view->model()->index(1, 2)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(m_configured.size(), 1u);
    EXPECT_EQ(m_configured[0], macText(2));
}

}  // namespace
}  // namespace zelk::test
