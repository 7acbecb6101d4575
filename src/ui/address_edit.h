// One IPv4 address field of the Set IP Address dialog: a line edit that holds the dotted
// address exactly as typed or pasted. It starts filled with the device's address and selects
// all of its text whenever it takes the focus, so that typing replaces it.
//
// An empty field stands for 0.0.0.0. The IP address field also takes A.B.C.D/NN, whose
// prefix (1 to 32) fills the subnet mask (prefixTyped). Threads: UI thread only.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "protocol/device_address_check.h"

namespace zelk {

class AddressEdit : public QLineEdit {
    Q_OBJECT

  public:
    // The field's text is read by the one rule for device addresses, as typed text
    // (device_address_check.h); only the IP address field takes /PREFIX.
    explicit AddressEdit(AddressField field, QWidget* parent = nullptr);

    void setAddress(std::uint32_t networkOrder);
    // The address the field holds (the part before '/' in the IP address field); none while
    // the text is not an address or its prefix is not 1 to 32.
    std::optional<std::uint32_t> address() const;
    // The prefix length after '/', when the field takes one and holds a valid one.
    std::optional<int> prefixLength() const;
    bool holdsAddress() const { return address().has_value(); }
    // The bytes the address rule reads: the text without surrounding spaces, in Latin-1
    // (anything beyond it a '?', which no address holds).
    QByteArray enteredText() const;

    // Marks the field as holding no usable entry and says why (shown at the field, and read
    // by a screen reader as the field's description); an empty reason removes the mark. The
    // property "invalid" is true while marked.
    void setFault(const QString& reason);

    // Never narrower than the longest address it takes.
    QSize minimumSizeHint() const override;

  signals:
    // A valid A.B.C.D/NN was typed: the mask field takes the prefix's mask.
    void prefixTyped(std::uint32_t mask);

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    void onTextChanged(const QString& text);
    // Keeps "/NN" out of the field once the mask has it, so the field shows the address.
    void dropTypedPrefix();

    AddressField m_field;
    QAction* m_faultMark;
};

}  // namespace zelk
