#include "ui/password_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelk {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Enter Password"));

    auto* prompt = new QLabel(tr("Enter the password for the device"));
    prompt->setWordWrap(true);
    m_edit = new QLineEdit;
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setAccessibleName(tr("Password"));
    prompt->setBuddy(m_edit);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // As laid out before: the prompt over the field on the left, OK over Cancel on the right.
    auto* left = new QVBoxLayout;
    left->addWidget(prompt);
    left->addWidget(m_edit);
    left->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addLayout(left, 0, 0);
    layout->addWidget(buttons, 0, 1);
    layout->setColumnStretch(0, 1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    m_edit->setFocus(Qt::OtherFocusReason);
}

PasswordDialog::~PasswordDialog() {
    m_edit->clear();
}

std::string PasswordDialog::takePassword() {
    std::string password = m_edit->text().toUtf8().toStdString();
    m_edit->clear();
    return password;
}

}  // namespace zelk
