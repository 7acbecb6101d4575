// The Enter Password dialog: asked for once when a device refuses the default password.
//
// The typed text is passed on exactly as typed, as UTF-8 (an empty text is an empty
// password). It is never logged, stored or shown: the field masks it, and takePassword()
// empties the field as it hands the text over. Threads: UI thread only.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace zelk {

class PasswordDialog : public QDialog {
    Q_OBJECT

  public:
    explicit PasswordDialog(QWidget* parent = nullptr);
    ~PasswordDialog() override;

    QLineEdit* passwordEdit() const { return m_edit; }
    // The typed password's UTF-8 bytes; the field is emptied.
    std::string takePassword();

  private:
    QLineEdit* m_edit;
};

}  // namespace zelk
