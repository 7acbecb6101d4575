// Run under LANG=de_DE.UTF-8 (tests/ui/CMakeLists.txt): the program's German translation and
// Qt's own are loaded for the system's language.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

#include "diagnosis/diagnosis_report.h"
#include "ui/about_dialog.h"
#include "ui/adapter_dialog.h"
#include "ui/adapter_loss_texts.h"
#include "ui/adapter_names.h"
#include "ui/diagnosis_dialog.h"
#include "ui/password_dialog.h"
#include "ui/set_address_dialog.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

// Checks the German wording the user meets, by building windows and dialogs in the test process
// and comparing their texts with literals. The main window gets its search results through
// deliverPass, while the report, hint and failure sentences come from functions called directly
// with hand-made values. The first test compares wording; the second also shows widgets and
// measures them, so there a window has to be exposed before its sizes mean anything. Comparisons
// go through toStdString, which yields UTF-8, so umlauts match byte for byte.
TEST(GermanTexts, TheMainWindowTheAboutBoxAndQtsOwnButtonsAreInGerman) {
    // An assertion, not an expectation: under another locale each German comparison below would
    // fail for the same reason.
    ASSERT_EQ(QLocale().language(), QLocale::German);
    MainWindow window;
    const DeviceTableModel& model = window.model();
    const char* headings[] = {"IP-Adresse", "MAC-Adresse", "Name", "Produkt"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                  headings[c]);
    // No search has ended yet, so row 0 carries the progress text; the empty pass delivered
    // further down turns the same row into the "nothing found" text.
    EXPECT_EQ(rowsOf(window)[0].ip, "Suche läuft...");
    EXPECT_EQ(button(window, "configureButton")->text().toStdString(), "&Konfigurieren...");
    EXPECT_EQ(button(window, "setIpButton")->text().toStdString(), "IP-Adre&sse festlegen...");
    EXPECT_EQ(button(window, "refreshButton")->text().toStdString(), "&Aktualisieren");
    EXPECT_EQ(button(window, "helpButton")->text().toStdString(), "&Hilfe...");
    EXPECT_TRUE(window.findChild<QLabel*>("introduction")->text().startsWith("Damit Ihr Gerät"));
    EXPECT_EQ(window.deviceView()->accessibleName().toStdString(), "Geräte");
    EXPECT_EQ(button(window, "changeAdapterButton")->text().toStdString(), "Adapter &wechseln...");
    EXPECT_EQ(button(window, "diagnosisButton")->text().toStdString(), "Warum &fehlt ein Gerät?");
    EXPECT_EQ(window.filterField()->accessibleName().toStdString(), "Geräte filtern");
    deliverPass(window, {});
    EXPECT_EQ(rowsOf(window)[0].ip, "Keine Geräte gefunden.");

    AboutDialog about;
    EXPECT_EQ(about.windowTitle().toStdString(), "Über Zelk Node Setup");
    EXPECT_TRUE(AboutDialog::summaryText().startsWith("Mit dem Programm Zelk Node Setup"));

    AdapterDialog adapters;
    EXPECT_EQ(adapters.windowTitle().toStdString(), "Netzwerkadapter für die Suche wählen");
    // The button is made by Qt, so its text comes from Qt's own catalogue and shows whether that
    // one was loaded as well.
    QPushButton* cancel = adapters.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    // Qt may put a mnemonic "&" into the text; text() returns a copy, so removing it leaves the
    // button as it is.
    EXPECT_EQ(cancel->text().remove('&').toStdString(), "Abbrechen");  // Qt's translation

    // The diagnosis report is written in German too, the host's own texts as they are.
    diagnosis::DiagnosisReport report;
    // A value-initialised interface with nothing but a name is enough, since the heading line is
    // all that is looked for.
    report.interfaces.push_back({});
    report.interfaces.back().name = "eth0";
    const std::string shown = DiagnosisDialog::shownReport(report).toStdString();
    EXPECT_NE(shown.find("Noch keine Suche ist beendet.\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Schnittstelle eth0\n"), std::string::npos) << shown;

    // The device actions' dialogs come with the program's translators too.
    EXPECT_EQ(QCoreApplication::translate("zelk::PasswordDialog", "Enter Password").toStdString(),
              "Passwort eingeben");
}

// One verb for the action, sentences that read for every value put in, and texts that fit.
TEST(GermanTexts, OneVerbGrammaticalSentencesAndTextsThatFit) {
    MainWindow window;
    window.show();
    // The layout gives the filter field its final width when the window is shown; measured
    // earlier, the width would say nothing about the fit.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QLineEdit* filter = window.filterField();
    // The placeholder has to fit between these margins: a text 200 pixels wide with 4 on either
    // side needs a field of at least 208.
    const QMargins margins = filter->textMargins() + filter->contentsMargins();
    EXPECT_GE(filter->width(), filter->fontMetrics().horizontalAdvance(filter->placeholderText()) +
                                   margins.left() + margins.right())
        << filter->placeholderText().toStdString();

    const DeviceRecord device = testDevice(1, "127.0.0.1", "a", 1);
    SetAddressDialog dialog(device, {});
    EXPECT_TRUE(dialog.windowTitle().endsWith(" festlegen")) << dialog.windowTitle().toStdString();
    // The same verb as in the dialog's title; the mnemonic is removed first because the "&" could
    // stand inside the word.
    EXPECT_TRUE(button(window, "setIpButton")->text().remove('&').contains("festlegen"));

    DiscoveryStatus status;
    status.nothingFound = true;
    // Without an adapter the text names the one chosen by the system, which is how the expected
    // sentence begins.
    status.adapter = adapterInUseText(std::nullopt);
    const std::string hint = StatusLine::hintText(status).toStdString();
    // rfind from position 0 can match nowhere but at the start, so 0 means "begins with". The
    // literal stops at the "/" that opens the README's path, as the directory differs between
    // machines; the next check takes up the text after it.
    EXPECT_EQ(hint.rfind("Über den vom System gewählten Adapter hat kein Gerät geantwortet. Eine "
                         "Firewall auf diesem Computer muss eingehende UDP-Pakete von Port 2362 "
                         "zulassen; „Warum fehlt ein Gerät?“ sagt, was die Antworten aufhält, "
                         "und der Abschnitt „Running it on a real network“ der README-Datei (/",
                         0),
              0u)
        << hint;
    EXPECT_NE(hint.find("/README.md) nennt die Regeln."), std::string::npos) << hint;
    // The address is a number with its first octet in the highest byte: 0x0A, 0xC8, 0x01, 0x01
    // reads 10.200.1.1.
    EXPECT_EQ(adapterLossSentence({"eth1", 0x0AC80101, AdapterLoss::AddressGone},
                                  LostDuring::AddressChange)
                  .toStdString(),
              "Der Adapter eth1 hat während der Adressänderung seine Adresse 10.200.1.1 verloren.");
    // Both adapters are empty, so the sentence about the failed switch and the one about the
    // search going on each name the system's choice.
    EXPECT_EQ(adapterChangeFailureText(std::nullopt, QStringLiteral("Fehler"), std::nullopt)
                  .toStdString(),
              "Die Suche konnte nicht zu dem Adapter wechseln, den das System wählt:\nFehler\n\n"
              "Sie läuft weiter über den Adapter, den das System wählt.");

    // The prompt keeps to two lines at most, beside its buttons.
    PasswordDialog prompt(QStringLiteral("Halle (02:5A:00:00:00:01)"));
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    for (QLabel* label : prompt.findChildren<QLabel*>()) {
        // Hidden labels take no room in the prompt, so their height says nothing about it.
        if (!label->isVisible()) continue;
        // Two lines plus 2 pixels of slack: with a line spacing of 17 the limit is 36, which a
        // third line, at 51, would exceed.
        EXPECT_LE(label->height(), 2 * label->fontMetrics().lineSpacing() + 2)
            << label->text().toStdString();
    }
}

}  // namespace
}  // namespace zelk::test
