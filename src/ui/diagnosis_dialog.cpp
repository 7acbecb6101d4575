/*
 * Shows a ready-made report as read-only text with buttons to copy or close it, and makes that
 * report on request. Control starts in showDiagnosis: a background job gathers the diagnosis into
 * a shared object, and once the wait has finished the UI thread turns it into translated text and
 * opens the dialog on it. The dialog keeps only the text, so copying reads the widget, not the
 * diagnosis.
 */
#include "ui/diagnosis_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"
#include "net/discovery_options.h"
#include "net/discovery_pass.h"
#include "net/search_sockets.h"
#include "ui/background_wait.h"

namespace zelk {
namespace {

constexpr int kReportColumns = 90;
constexpr int kReportLines = 30;

}  // namespace

DiagnosisDialog::DiagnosisDialog(const QString& report, QWidget* parent)
    : QDialog(parent),
      m_text(new QPlainTextEdit(this)),
      m_copy(new QPushButton(tr("&Copy"), this)) {
    setWindowTitle(tr("Why is a device missing?"));
    setObjectName(QStringLiteral("diagnosisDialog"));

    auto* heading =
        new QLabel(tr("What the last search saw, and what may stop the replies:"), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setBuddy(m_text);

    m_text->setObjectName(QStringLiteral("diagnosisReport"));
    m_text->setReadOnly(true);
    m_text->setPlainText(report);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setAccessibleName(tr("Diagnosis report"));
    // Keyboard users move through the text and select it; Tab leaves it for the buttons.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setTabChangesFocus(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text->setFont(fixed);
    const QFontMetrics metrics(fixed);
    m_text->setMinimumSize(metrics.averageCharWidth() * kReportColumns / 2,
                           metrics.lineSpacing() * kReportLines / 3);
    resize(metrics.averageCharWidth() * kReportColumns, metrics.lineSpacing() * kReportLines);

    m_copy->setObjectName(QStringLiteral("copyReportButton"));
    m_copy->setToolTip(tr("Copy the whole report to the clipboard"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // ActionRole leaves the dialog open after a copy; the Close button has the reject role and so
    // ends it through rejected.
    buttons->addButton(m_copy, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_text->toPlainText()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    m_text->setFocus();
}

QString DiagnosisDialog::reportText() const {
    return m_text->toPlainText();
}

QString DiagnosisDialog::shownReport(const diagnosis::DiagnosisReport& report) {
    // The report code gets its translations through this callback, and both conversions use UTF-8,
    // so translated text survives the way through std::string.
    return QString::fromStdString(diagnosis::reportText(report, [](const char* source) {
        return QCoreApplication::translate(diagnosis::kDiagnosisContext, source).toStdString();
    }));
}

void showDiagnosis(QWidget* owner, bool searchEnded, std::size_t devicesListed) {
    // Shared with the job's lambda, so the report lives until both this function and the job have
    // let go of it.
    auto report = std::make_shared<diagnosis::DiagnosisReport>();
    const std::uint16_t replyPort = discoveryOptions().replyPort;
    const WaitEnd end = BackgroundWait::run(
        owner,
        [](const WaitTicket::Status&) {
            return DiagnosisDialog::tr(
                "Reading this computer's interfaces and its firewall rules...");
        },
        [report, searchEnded, devicesListed, replyPort](WaitTicket& ticket) {
            std::optional<DiscoveryPassStats> pass;
            // Without an ended search the pass stays empty, which tells the report apart from a
            // pass that received nothing.
            if (searchEnded) pass = lastDiscoveryPassStats();
            *report = diagnosis::gatherDiagnosis(lastSearchSetUp(), pass, devicesListed, replyPort,
                                                 {}, ticket.cancelFlag());
        });
    // This thread reads the report only after a finished wait; any other end opens no dialog.
    if (end.kind != WaitEnd::Kind::Finished) return;
    DiagnosisDialog dialog(DiagnosisDialog::shownReport(*report), owner);
    dialog.exec();
}

}  // namespace zelk
