/*
 * Asks for a device's password, naming the device and, on a further try, what it refused. A
 * validator holds the field to the byte limit, and a note explains the limit once input has been
 * rejected. showRefusal readies the same dialog for another try, and takePassword hands over the
 * text and empties the field. The refusal and the note are shown or hidden as needed, and
 * updateDescription has to run after each such change, because it reads which labels are hidden.
 */
#include "ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace zelk {
namespace {

// The prompt's text column is at least this many average characters wide, so that no
// translation of its lines wraps into a tall, narrow column.
constexpr int kTextMinimumChars = 40;

// Refuses any text longer than the request can carry, counted in UTF-8 bytes.
class Utf8LengthValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Invalid, not Intermediate, makes the field undo the edit, so a paste that is too long is
    // refused whole rather than cut. Bytes are counted, not characters: ten letters "é" take 20.
    State validate(QString& input, int&) const override {
        return input.toUtf8().size() <= PasswordDialog::kMaximumBytes ? Acceptable : Invalid;
    }
};

// Plain text, so that a device's name or message containing "<b>" is shown as it is. The label has
// no parent yet; it gets one when its layout is set on the dialog.
QLabel* plainLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// isHidden() tells of an explicit hide only, so the answer is right even before the dialog itself
// is on screen, when isVisible() would be false for each label.
QString shownText(const QLabel* label) {
    return label->isHidden() ? QString() : label->text();
}

QDialogButtonBox* okOverCancel() {
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    // A free function has no tr() of its own; the dialog's puts these texts in its translation
    // context.
    buttons->button(QDialogButtonBox::Ok)->setText(PasswordDialog::tr("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(PasswordDialog::tr("Cancel"));
    return buttons;
}

}  // namespace

PasswordDialog::PasswordDialog(const QString& device, QWidget* parent)
    : QDialog(parent),
      m_device(plainLabel(tr("Device: %1").arg(device))),
      m_refusal(plainLabel()),
      m_edit(new QLineEdit),
      m_lengthNote(plainLabel(tr("A device password has at most %1 bytes; the field takes no more.")
                                  .arg(kMaximumBytes))) {
    setWindowTitle(tr("Enter Password"));

    auto* prompt = plainLabel(tr("Enter the password for the device"));
    prompt->setMinimumWidth(prompt->fontMetrics().averageCharWidth() * kTextMinimumChars);
    m_device->setObjectName(QStringLiteral("passwordDevice"));
    m_device->setAccessibleName(m_device->text());
    m_refusal->setObjectName(QStringLiteral("passwordRefusal"));
    m_refusal->hide();
    m_lengthNote->setObjectName(QStringLiteral("passwordLengthNote"));
    m_lengthNote->setAccessibleName(m_lengthNote->text());
    m_lengthNote->hide();
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAccessibleName(tr("Password"));
    m_edit->setValidator(new Utf8LengthValidator(m_edit));
    prompt->setBuddy(m_edit);
    connect(m_edit, &QLineEdit::inputRejected, this, [this] {
        m_lengthNote->show();
        updateDescription();
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // At exactly the limit the field is full and the note stays; it goes once there is room
        // for another byte. Checking that it is shown spares rebuilding the description at each
        // key.
        if (text.toUtf8().size() < kMaximumBytes && !m_lengthNote->isHidden()) {
            m_lengthNote->hide();
            updateDescription();
        }
    });

    auto* buttons = okOverCancel();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // As laid out before: the prompt over the field on the left, OK over Cancel on the right;
    // the device and what it refused between them.
    auto* left = new QVBoxLayout;
    left->addWidget(prompt);
    left->addWidget(m_device);
    left->addWidget(m_refusal);
    left->addWidget(m_edit);
    left->addWidget(m_lengthNote);
    left->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addLayout(left, 0, 0);
    layout->addWidget(buttons, 0, 1);
    layout->setColumnStretch(0, 1);
    // The dialog cannot be smaller than its contents need, so it grows when the refusal or the
    // note appears instead of clipping them.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    updateDescription();
    m_edit->setFocus(Qt::OtherFocusReason);
}

PasswordDialog::~PasswordDialog() {
    m_edit->clear();
}

// With Refused::None the line is hidden and the device's message is dropped, even if one is given.
void PasswordDialog::showRefusal(Refused what, const QString& deviceMessage) {
    QStringList lines;
    if (what == Refused::DefaultPassword)
        lines << tr("The device refused the default password.");
    else if (what == Refused::TypedPassword)
        lines << tr("The device refused that password.");
    if (what != Refused::None && !deviceMessage.isEmpty())
        lines << tr("Message from device: %1").arg(deviceMessage);
    m_refusal->setText(lines.join(u'\n'));
    m_refusal->setAccessibleName(m_refusal->text());
    m_refusal->setVisible(!lines.isEmpty());
    m_edit->clear();
    // Clearing the field in code does not emit textEdited, so the handler that hides the note does
    // not run and it is hidden here.
    m_lengthNote->hide();
    m_edit->setFocus(Qt::OtherFocusReason);
    updateDescription();
}

// A screen reader on the field hears which device it is for and what went wrong.
void PasswordDialog::updateDescription() {
    // The device always comes first; the refusal and the note follow only while they are shown.
    QStringList parts = {m_device->text()};
    for (const QLabel* label : {m_refusal, m_lengthNote})
        if (!label->isHidden()) parts << label->text();
    m_edit->setAccessibleDescription(parts.join(u'\n'));
    setAccessibleDescription(m_edit->accessibleDescription());
}

QString PasswordDialog::deviceText() const {
    return shownText(m_device);
}

QString PasswordDialog::refusalText() const {
    return shownText(m_refusal);
}

QString PasswordDialog::lengthNote() const {
    return shownText(m_lengthNote);
}

// Can be used once for each entry: the field is emptied, so a second call returns an empty string.
// The text is UTF-8, as the validator counted it.
std::string PasswordDialog::takePassword() {
    std::string password = m_edit->text().toUtf8().toStdString();
    m_edit->clear();
    return password;
}

}  // namespace zelk
