// The four-field IPv4 address entry behind CIPAddressCtrl. Tab enters it at field 0 and
// leaves it for the next control; inside, "." and the third digit move on, Backspace at a
// field's start steps back, Left/Right cross fields at their ends.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <array>
#include <functional>

#include "platform/win_types.h"

namespace zelk {

class IpAddressWidget;

class IpFieldEdit : public QLineEdit {
  public:
    IpFieldEdit(IpAddressWidget* owner, int index, QWidget* parent);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    IpAddressWidget* m_owner;
    int m_index;
};

class IpAddressWidget : public QFrame {
  public:
    explicit IpAddressWidget(QWidget* parent);

    void setAddress(DWORD address);
    void setFields(BYTE f0, BYTE f1, BYTE f2, BYTE f3);
    // Blank fields give 0; returns how many fields are not blank.
    int address(std::array<BYTE, 4>& fields) const;
    bool isBlank() const;
    void clear();
    void focusField(int index, bool selectAll);

    QLineEdit* field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    int currentField() const { return m_current; }
    // EN_CHANGE to the dialog when a field's text changes.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

  private:
    friend class IpFieldEdit;
    std::array<IpFieldEdit*, 4> m_fields{};
    int m_current = 0;
    std::function<void()> m_changed;
};

}  // namespace zelk
