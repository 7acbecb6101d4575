/*
 * Builds the About dialog: the icon on the left, the texts in the middle and the OK button on the
 * right. The constructor makes the whole content once from the product constants and translated
 * texts, and summaryText supplies the paragraph on the program's purpose and the contact. The
 * widgets start without a parent and get the dialog as theirs when their layouts join the outer
 * one.
 */
#include "ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "protocol/packet_format.h"
#include "ui/product_info.h"
#include "ui/ui_images.h"

namespace zelk {
namespace {

constexpr int kIconSize = 32;
constexpr int kSummaryMinimumChars = 48;

// Plain text format keeps Qt from reading markup into a text that happens to look like it, and the
// object name lets findChild reach the label.
QLabel* addLabel(QBoxLayout* layout, const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    return label;
}

}  // namespace

// The contact sentence fills both places with a single two-argument arg call, so a %2 inside the
// first value would not be replaced by the second.
QString AboutDialog::summaryText() {
    const QString title = QString::fromUtf8(kProductTitle);
    return tr("The %1 program allows you to locate and configure your Zelk device. Most "
              "importantly it allows you to assign the initial IP address to make it "
              "available for use on the network.")
               .arg(title) +
           QStringLiteral("\n\n") +
           tr("For more information, contact %1 at %2.")
               .arg(QString::fromUtf8(kCompanyName), QString::fromUtf8(kCompanyWebAddress));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    const QString title = QString::fromUtf8(kProductTitle);
    setWindowTitle(tr("About %1").arg(title));

    auto* icon = new QLabel;
    icon->setPixmap(applicationIcon().pixmap(QSize(kIconSize, kIconSize)));
    icon->setAccessibleName(tr("Application icon"));

    auto* texts = new QVBoxLayout;
    addLabel(texts, title, "productName");
    addLabel(texts, tr("Version %1").arg(QString::fromUtf8(kProductVersion)), "version");
    texts->addSpacing(fontMetrics().height());
    addLabel(texts, QString::fromUtf8(kCopyrightNotice), "copyright");
    QLabel* summary = addLabel(texts, summaryText(), "summary");
    summary->setWordWrap(true);
    summary->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    summary->setMargin(fontMetrics().averageCharWidth());
    // A label with word wrap can become very narrow, so its width is held at 48 average
    // characters, measured in the dialog's font.
    summary->setMinimumWidth(fontMetrics().averageCharWidth() * kSummaryMinimumChars);
    // Where the status line's hint sends a user whose search finds nothing.
    QLabel* firewall = addLabel(
        texts,
        tr("No devices found? \"Why is a device missing?\" beside the status line says what "
           "stops the replies. A firewall must let in UDP from port %1: the section \"Running "
           "it on a real network\" of the README (%2) gives the rules.")
            .arg(kDiscoveryPort)
            .arg(QString::fromUtf8(ZELK_README_PATH)),
        "firewallHint");
    firewall->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Vertical);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* side = new QVBoxLayout;
    side->addWidget(buttons);
    // The stretch takes the spare height, which keeps the button at the top.
    side->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addLayout(side);

    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // As the default button with the focus, OK answers Enter at once, and its accepted signal
    // closes the dialog.
    ok->setDefault(true);
    ok->setFocus();
}

}  // namespace zelk
