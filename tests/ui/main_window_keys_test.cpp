// The main window while an action on a device runs, and Enter on its buttons: rows fed by
// hand, the real DeviceActions behind the window where the action's own dialog is needed.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <memory>

#include "book/device_book.h"
#include "main_window_fixture.h"
#include "ui/about_dialog.h"
#include "ui/bulk_assign_dialog.h"
#include "ui/device_actions.h"
#include "ui/device_book_keeper.h"
#include "ui/program.h"
#include "ui/set_address_dialog.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

class MainWindowKeysTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(activate(m_window.get()));
        deliverPass(*m_window,
                    {testDevice(1, "127.0.0.1", "a", 1), testDevice(2, "0.0.0.0", "b", 1)});
    }
    QPushButton* configure() { return button(*m_window, "configureButton"); }
    QPushButton* setIp() { return button(*m_window, "setIpButton"); }
    QMenu* rowMenu() {
        QTableView* view = m_window->deviceView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Menu);
        QMenu* menu = nullptr;
        waitUntil([&] {
            menu = m_window->findChild<QMenu*>(QStringLiteral("rowMenu"));
            return menu && menu->isVisible();
        });
        return menu;
    }
};

TEST_F(MainWindowKeysTest, WhileAnActionRunsItsButtonsAndEntriesAreOffAndSayWhy) {
    m_window->setActionsBusy(true);
    for (QPushButton* b : {configure(), setIp()}) {
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_NE(b->toolTip().toStdString().find("under way"), std::string::npos);
    }
    QMenu* menu = rowMenu();
    ASSERT_NE(menu, nullptr);
    for (const char* text : {"Configure...", "Set IP Address..."}) {
        ASSERT_NE(entry(menu, text), nullptr) << text;
        EXPECT_FALSE(entry(menu, text)->isEnabled()) << text;
        EXPECT_EQ(entry(menu, text)->toolTip(), configure()->toolTip()) << text;
    }
    EXPECT_TRUE(entry(menu, "Copy row")->isEnabled());
    menu->close();
    // Neither Enter on the list, a double click, nor the mnemonics start a second action.
    QTableView* view = m_window->deviceView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_C, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_S, Qt::AltModifier);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->visualRect(view->model()->index(0, 1)).center());
    EXPECT_EQ(m_configured.size(), 0u);
    EXPECT_EQ(m_addressed.size(), 0u);

    m_window->setActionsBusy(false);
    for (QPushButton* b : {configure(), setIp()}) {
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(b->toolTip().isEmpty());
    }
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(m_configured.size(), 1u);
}

// The window's buttons follow the real actions: off from the moment the Set IP Address
// dialog opens, on again once it is over.
TEST_F(MainWindowKeysTest, TheRealActionsTurnTheButtonsOffUntilTheyEnd) {
    DeviceActions actions(m_window.get());
    connectDeviceActions(m_window.get(), &actions);
    bool offDuringTheDialog = false;
    ModalAnswer answer([&](QWidget& w) {
        auto* dialog = qobject_cast<SetAddressDialog*>(&w);
        ASSERT_NE(dialog, nullptr);
        offDuringTheDialog = !configure()->isEnabled() && !setIp()->isEnabled();
        dialog->reject();
    });
    setIp()->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(offDuringTheDialog);
    EXPECT_TRUE(configure()->isEnabled());
    EXPECT_TRUE(setIp()->isEnabled());
}

// With several rows selected, Set IP Address... opens the bulk dialog, whose preview shows
// the labels the user keeps in the window's book.
TEST_F(MainWindowKeysTest, TheBulkDialogShowsTheLabelsOfTheWindowsBook) {
    DeviceActions actions(m_window.get());
    connectDeviceActions(m_window.get(), &actions);
    const MacAddress second = testDevice(2, "0.0.0.0", "b", 1).mac;
    m_window->deviceBook().change([&](DeviceBook& book) { book.setLabel(second, "Rack 3"); });
    m_window->deviceView()->selectAll();
    QStringList labels;
    ModalAnswer answer([&](QWidget& w) {
        auto* dialog = qobject_cast<BulkAssignDialog*>(&w);
        ASSERT_NE(dialog, nullptr) << w.metaObject()->className();
        auto* preview = dialog->findChild<QTableWidget*>();
        ASSERT_NE(preview, nullptr);
        for (int r = 0; r < preview->rowCount(); ++r)
            if (QTableWidgetItem* item = preview->item(r, 1)) labels << item->text();
        dialog->reject();
    });
    setIp()->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(labels.contains(QStringLiteral("Rack 3"))) << labels.join(u'|').toStdString();
}

TEST_F(MainWindowKeysTest, EnterPressesTheFocusedButtonAndConfiguresOnTheList) {
    setIp()->setFocus();
    QTest::keyClick(setIp(), Qt::Key_Return);
    EXPECT_EQ(m_addressed.size(), 1u);
    configure()->setFocus();
    QTest::keyClick(configure(), Qt::Key_Enter);
    EXPECT_EQ(m_configured.size(), 1u);

    QPushButton* refresh = button(*m_window, "refreshButton");
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Return);
    EXPECT_TRUE(m_window->refreshPending());
    ASSERT_TRUE(waitUntil([&] { return !m_window->refreshPending(); }));
    deliverPass(*m_window, {testDevice(1, "127.0.0.1", "a", 1)});

    ModalAnswer about([](QWidget& w) {
        EXPECT_NE(qobject_cast<AboutDialog*>(&w), nullptr);
        static_cast<QDialog&>(w).accept();
    });
    QPushButton* help = button(*m_window, "helpButton");
    help->setFocus();
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_TRUE(about.answered());

    // Back in the window, the list's focus selects the first device again (the one
    // selected before the search is gone).
    ASSERT_TRUE(activate(m_window.get()));
    QTableView* view = m_window->deviceView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(m_configured.size(), 2u);
}

}  // namespace
}  // namespace zelk::test
