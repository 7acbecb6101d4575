// Run under LANG=de_DE.UTF-8 (tests/ui/CMakeLists.txt): the program's German translation and
// Qt's own are loaded for the system's language.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include "ui/about_dialog.h"
#include "ui/adapter_dialog.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

TEST(GermanTexts, TheMainWindowTheAboutBoxAndQtsOwnButtonsAreInGerman) {
    ASSERT_EQ(QLocale().language(), QLocale::German);
    MainWindow window;
    const DeviceTableModel& model = window.model();
    const char* headings[] = {"IP-Adresse", "MAC-Adresse", "Name", "Produkt"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                  headings[c]);
    EXPECT_EQ(rowsOf(window)[0].ip, "Suche läuft...");
    EXPECT_EQ(button(window, "configureButton")->text().toStdString(), "&Konfigurieren...");
    EXPECT_EQ(button(window, "setIpButton")->text().toStdString(), "IP-Adresse &setzen...");
    EXPECT_EQ(button(window, "refreshButton")->text().toStdString(), "&Aktualisieren");
    EXPECT_EQ(button(window, "helpButton")->text().toStdString(), "&Hilfe...");
    EXPECT_TRUE(window.findChild<QLabel*>("introduction")->text().startsWith("Damit Ihr Gerät"));
    EXPECT_EQ(window.deviceView()->accessibleName().toStdString(), "Geräte");
    EXPECT_EQ(button(window, "changeAdapterButton")->text().toStdString(), "Adapter &wechseln...");
    EXPECT_EQ(window.filterField()->accessibleName().toStdString(), "Geräte filtern");
    deliverPass(window, {});
    EXPECT_EQ(rowsOf(window)[0].ip, "Keine Geräte gefunden.");

    AboutDialog about;
    EXPECT_EQ(about.windowTitle().toStdString(), "Über Zelk Node Setup");
    EXPECT_TRUE(AboutDialog::summaryText().startsWith("Mit dem Programm Zelk Node Setup"));

    AdapterDialog adapters;
    EXPECT_EQ(adapters.windowTitle().toStdString(), "Netzwerkadapter für die Suche wählen");
    QPushButton* cancel = adapters.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    EXPECT_EQ(cancel->text().remove('&').toStdString(), "Abbrechen");  // Qt's translation

    // The device actions' dialogs come with the program's translators too.
    EXPECT_EQ(QCoreApplication::translate("zelk::PasswordDialog", "Enter Password").toStdString(),
              "Passwort eingeben");
}

}  // namespace
}  // namespace zelk::test
