// The Enter Password dialog: asked for when a device refuses a password, again after each
// refusal, naming the device and which password it refused.
//
// The typed text is passed on exactly as typed, as UTF-8 (an empty text is an empty
// password). The request carries its length in one byte, so the field takes at most 255
// bytes and says so when it stops. It is never logged, stored or shown: the field masks it,
// and takePassword() empties the field as it hands the text over. Threads: UI thread only.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

namespace zelk {

class PasswordDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMaximumBytes = 255;

    // device: the device's name and MAC address as the prompt names it.
    explicit PasswordDialog(const QString& device, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    enum class Refused { None, DefaultPassword, TypedPassword };
    // What the device refused last, with its message (empty: none), shown above the field.
    void showRefusal(Refused what, const QString& deviceMessage);

    QLineEdit* passwordEdit() const { return m_edit; }
    // The device line, the refusal and the length note, as shown (a hidden one is empty).
    QString deviceText() const;
    QString refusalText() const;
    QString lengthNote() const;
    // The typed password's UTF-8 bytes; the field is emptied.
    std::string takePassword();

  private:
    void updateDescription();

    QLabel* m_device;
    QLabel* m_refusal;
    QLineEdit* m_edit;
    QLabel* m_lengthNote;
};

}  // namespace zelk
