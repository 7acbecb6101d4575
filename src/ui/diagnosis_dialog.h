// "Why is a device missing?": the diagnosis report of the last search (src/diagnosis) in a
// dialog of its own, read-only, with Copy and Close. The report reads the interfaces and
// runs nft, so it is made off the UI thread; a wait longer than half a second shows what it
// waits for, with Cancel.
//
// Threads: UI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>

class QPlainTextEdit;
class QPushButton;

namespace zelk {

namespace diagnosis {
struct DiagnosisReport;
}

class DiagnosisDialog : public QDialog {
    Q_OBJECT

  public:
    DiagnosisDialog(const QString& report, QWidget* parent = nullptr);
    QString reportText() const;

    // The report in the user's language.
    static QString shownReport(const diagnosis::DiagnosisReport& report);

  private:
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
};

// Makes the report of the last search (searchEnded: one has ended; devicesListed: what the
// window lists) and shows it modally; nothing when the user cancels the wait.
void showDiagnosis(QWidget* owner, bool searchEnded, std::size_t devicesListed);

}  // namespace zelk
