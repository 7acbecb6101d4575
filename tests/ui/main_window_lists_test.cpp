// The main window with many devices: the filter field, copying rows, the context menu,
// Save list... and the status line, on rows fed by hand (see program_lists_test.cpp for the
// same against the simulator).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

#include "export/device_text.h"
#include "main_window_fixture.h"
#include "support/csv_reader.h"
#include "ui/device_book_keeper.h"
#include "ui/status_line.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

class MainWindowListsTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(activate(m_window.get()));
        deliverPass(*m_window, m_devices);
        QGuiApplication::clipboard()->clear();
    }

    static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
    QTableView* view() { return m_window->deviceView(); }
    QLineEdit* filter() { return m_window->filterField(); }
    std::string status() { return m_window->statusLine()->text().toStdString(); }

    // Opens the row's context menu with the given keys (none: a right click on the row).
    QMenu* openMenu(int row, std::optional<QKeyCombination> keys = std::nullopt) {
        if (keys) {
            clickRow(*m_window, row);
            QTest::keyClick(view(), keys->key(), keys->keyboardModifiers());
        } else {
            const QPoint at = view()->visualRect(view()->model()->index(row, 1)).center();
            // A right click: the press selects, the context menu event asks for the menu.
            QTest::mousePress(view()->viewport(), Qt::RightButton, {}, at);
            QTest::mouseRelease(view()->viewport(), Qt::RightButton, {}, at);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    view()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view()->viewport(), &event);
        }
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static std::vector<std::string> entries(QMenu* menu) {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts.push_back(action->text().toStdString());
        return texts;
    }

    // Sorted by IP address: rows 0, 1, 2 are 127.1.0.1, .2, .3.
    const std::vector<DeviceRecord> m_devices = {
        testDevice(0x12, "127.1.0.2", "Hall, \"east\"", 1),
        testDevice(0x31, "127.1.0.3",
                   "Gr\xC3\xB6\xC3\x9F"
                   "e\nzwei",
                   2),
        testDevice(0xA1, "127.1.0.1", "Lab", 16),
    };
};

TEST_F(MainWindowListsTest, CtrlFFocusesTheFilterAndEscClearsIt) {
    view()->setFocus();
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter()->hasFocus());
    QTest::keyClicks(filter(), "HALL");
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(0x12)}));
    EXPECT_NE(status().find("Devices listed: 3, shown: 1"), std::string::npos) << status();

    QTest::keyClick(filter(), Qt::Key_Escape);
    EXPECT_TRUE(filter()->text().isEmpty());
    EXPECT_EQ(macColumn(*m_window).size(), 3u);
    EXPECT_NE(status().find("Devices listed: 3;"), std::string::npos) << status();
    EXPECT_TRUE(m_window->isVisible()) << "Esc in the field does not close the window";
}

// The rows' keys are made ahead while the field has the keyboard: they must follow a new
// pass and a label given meanwhile, not the rows they were made for.
TEST_F(MainWindowListsTest, KeysMadeAheadFollowANewPassAndANewLabel) {
    filter()->setFocus();
    drainEvents();
    const MacAddress yard = testMac(0x44);
    deliverPass(*m_window, {testDevice(0x44, "127.1.0.4", "Yard", 1), m_devices[2]});
    m_window->deviceBook().change([yard](DeviceBook& book) { book.setLabel(yard, "Gr\xC3\x9CN"); });
    drainEvents();
    QTest::keyClicks(filter(), "yard");
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(0x44)}));
    filter()->setText(QString::fromUtf8("gr\xC3\xBCn"));  // the label, in lower case
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(0x44)}));
    m_window->deviceBook().change([yard](DeviceBook& book) { book.setLabel(yard, ""); });
}

TEST_F(MainWindowListsTest, RowsTheFilterHidesAreNotActedOn) {
    clickRow(*m_window, 2);  // 127.1.0.3
    ASSERT_EQ(selectedMac(*m_window), macText(0x31));
    QTest::keyClicks(filter(), "025a000000a1");  // the MAC without colons: 127.1.0.1 only
    EXPECT_EQ(macColumn(*m_window), (std::vector{macText(0xA1)}));
    EXPECT_EQ(m_window->selectedDevice(), nullptr);
    button(*m_window, "configureButton")->click();
    EXPECT_EQ(m_configured, (std::vector{macText(0xA1)}));  // the row shown, not the hidden one

    filter()->setText("nothing like it");
    EXPECT_FALSE(button(*m_window, "configureButton")->isEnabled());
    EXPECT_FALSE(button(*m_window, "setIpButton")->isEnabled());
    button(*m_window, "setIpButton")->click();
    EXPECT_TRUE(m_addressed.empty());
}

TEST_F(MainWindowListsTest, CtrlCCopiesTheSelectedRowsAndActionsUseTheCurrentOne) {
    clickRow(*m_window, 0);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view()->visualRect(view()->model()->index(2, 1)).center());
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(),
              "IP Address\tMAC Address\tName\tProduct\tLabel\tSeen\n"
              "127.1.0.1\t" +
                  macText(0xA1) +
                  "\tLab\tZelk Solo Module\t\t\n"
                  "127.1.0.3\t" +
                  macText(0x31) +
                  "\tGr\xC3\xB6\xC3\x9F"
                  "e\\nzwei\tKestrel 16\t\t\n");
    button(*m_window, "configureButton")->click();
    EXPECT_EQ(m_configured, (std::vector{macText(0x31)}));  // the current row, clicked last
}

TEST_F(MainWindowListsTest, TheContextMenuOffersEveryEntryAndEachActsOnItsRow) {
    QMenu* menu = openMenu(1);  // 127.1.0.2
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(entries(menu),
              (std::vector<std::string>{"Configure...", "Set IP Address...", "Edit Label...",
                                        "Edit Note...", "Copy IP address", "Copy MAC address",
                                        "Copy row", "Save list..."}));
    struct Case {
        const char* entry;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Configure...", [&] { EXPECT_EQ(m_configured, (std::vector{macText(0x12)})); }},
        {"Set IP Address...", [&] { EXPECT_EQ(m_addressed, (std::vector{macText(0x12)})); }},
        {"Copy IP address", [&] { EXPECT_EQ(clipboard(), "127.1.0.2"); }},
        {"Copy MAC address", [&] { EXPECT_EQ(clipboard(), macText(0x12)); }},
        {"Copy row",
         [&] {
             EXPECT_EQ(clipboard(),
                       "IP Address\tMAC Address\tName\tProduct\tLabel\tSeen\n127.1.0.2\t" +
                           macText(0x12) + "\tHall, \"east\"\tKestrel 8\t\t\n");
         }},
    };
    for (const Case& c : cases) {
        menu = openMenu(1);
        ASSERT_NE(menu, nullptr) << c.entry;
        QAction* action = entry(menu, c.entry);
        ASSERT_NE(action, nullptr) << c.entry;
        action->trigger();
        menu->close();
        c.check();
    }

    // Save list... opens the save dialog.
    menu = openMenu(1);
    ModalAnswer answer([](QWidget& w) {
        EXPECT_NE(qobject_cast<QFileDialog*>(&w), nullptr);
        static_cast<QDialog&>(w).reject();
    });
    entry(menu, "Save list...")->trigger();
    EXPECT_TRUE(waitUntil([&] { return answer.answered(); }));
}

TEST_F(MainWindowListsTest, TheMenuKeyAndShiftF10OpenTheMenuOfTheCurrentRow) {
    for (QKeyCombination keys :
         {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
        QMenu* menu = openMenu(2, keys);
        ASSERT_NE(menu, nullptr);
        entry(menu, "Copy MAC address")->trigger();
        menu->close();
        EXPECT_EQ(clipboard(), macText(0x31));
        QGuiApplication::clipboard()->clear();
    }
}

class SaveListTest : public MainWindowListsTest {
  protected:
    // Ctrl+S, then the dialog is answered with this file name and filter, typed into its
    // name field: selectFile() leaves that field as it is once it has the focus, which it
    // gets when the dialog becomes active, so the answer would depend on how fast the window
    // system is (an older name, already saved, asks to be replaced). Nothing runs between the
    // typing and the accept, so the folder's late reading cannot select a file meanwhile.
    void saveAs(const QString& name, const char* filter) {
        ModalAnswer answer([&](QWidget& w) {
            auto* dialog = qobject_cast<QFileDialog*>(&w);
            ASSERT_NE(dialog, nullptr);
            for (const QString& f : dialog->nameFilters())
                if (f.startsWith(QLatin1String(filter))) dialog->selectNameFilter(f);
            dialog->setDirectory(m_dir.path());
            auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameField, nullptr);
            // A file the dialog selected in its list by itself (the name it was opened
            // with, once its folder is read) counts before the typed name.
            for (auto* files : dialog->findChildren<QAbstractItemView*>()) files->clearSelection();
            nameField->setText(name);
            ASSERT_EQ(dialog->selectedFiles(), QStringList{m_dir.filePath(name)});
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_TRUE(activate(m_window.get()));  // after the last dialog
        view()->setFocus();
        QTest::keyClick(m_window.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return answer.answered(); }));
    }
    QByteArray contents(const QString& name) {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(SaveListTest, WritesEveryListedDeviceInTheShownOrderAsCsvOrJson) {
    clickHeader(*m_window, 2);  // by name, ascending: Gr..., Hall, Lab
    filter()->setText("lab");   // the filter does not limit what is saved
    const std::vector<std::string> names = {
        "Gr\xC3\xB6\xC3\x9F"
        "e\nzwei",
        "Hall, \"east\"", "Lab"};

    // The labels go with the list (and in JSON the notes).
    m_window->deviceBook().change([](DeviceBook& book) {
        book.setLabel({0x02, 0x5A, 0, 0, 0, 0xA1}, "Bench, left");
        book.setNote({0x02, 0x5A, 0, 0, 0, 0xA1}, "borrowed");
    });

    saveAs("devices.csv", "CSV");
    const auto rows = readCsvStrictly(contents("devices.csv").toStdString());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0], (std::vector<std::string>{"ip", "mac", "name", "product", "mask",
                                                    "gateway", "label", "warning"}));
    // The visible form (export/safe_text.h); JSON below has the names as they came.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ((*rows)[i + 1][2], visibleText(names[i]));
    EXPECT_EQ((*rows)[3],
              (std::vector<std::string>{"127.1.0.1", macText(0xA1), "Lab", "Zelk Solo Module",
                                        "255.0.0.0", "127.0.0.1", "Bench, left", ""}));

    // JSON by the extension, or by the dialog's filter for a name whose extension is
    // neither.
    for (const char* name : {"devices.json", "list.txt"}) {
        saveAs(QString::fromLatin1(name), "JSON");
        const auto json = nlohmann::json::parse(contents(QString::fromLatin1(name)).toStdString(),
                                                nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << name;
        ASSERT_EQ(json.size(), 3u);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(json[i]["name"], names[i]);
        EXPECT_EQ(json[2]["ip"], "127.1.0.1");
        EXPECT_EQ(json[2]["label"], "Bench, left");
        EXPECT_EQ(json[2]["note"], "borrowed");
    }
}

// The file left as it was is device_rows_test's; here, what the user is told.
TEST_F(SaveListTest, AFailedSaveSaysWhyAndNamesTheFile) {
    std::string box;
    ModalAnswer answer([&](QWidget& w) {
        auto* message = qobject_cast<QMessageBox*>(&w);
        ASSERT_NE(message, nullptr);
        box = message->text().toStdString();
        message->accept();
    });
    const QString path = m_dir.filePath(QStringLiteral("gone/devices.csv"));
    EXPECT_FALSE(m_window->saveListTo(path, DeviceListFormat::Csv));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(box, "The list could not be saved as " + path.toStdString() +
                       ":\nNo such file or directory\n\nAn existing file of that name was left "
                       "as it was.");
}

}  // namespace
}  // namespace zelk::test
