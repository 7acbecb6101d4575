/*
 * Builds an address box from four one-byte edits in a single frame and converts between their text
 * and a packed address or separate bytes. Each edit filters its own keys and asks the owner to
 * move the focus when it is full, a separator is typed or the caret leaves an end. The owner's
 * m_current follows the focus, written both by focusField and by the edit that receives it. Typed
 * and programmatic changes alike reach m_changed through textChanged.
 */
#include "platform/ip_address_widget.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QValidator>

namespace zelk {
namespace {

// Up to three digits worth at most 255, whether typed or pasted.
class FieldValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Returns no Intermediate state: an Invalid result makes QLineEdit refuse the change, and
    // empty input is Acceptable so a field can be cleared. The comparison with '9' rejects digits
    // of other scripts, which isDigit accepts.
    State validate(QString& input, int&) const override {
        if (input.size() > 3) return Invalid;
        for (QChar c : input)
            if (!c.isDigit() || c.unicode() > '9') return Invalid;
        return input.isEmpty() || input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

}  // namespace

IpFieldEdit::IpFieldEdit(IpAddressWidget* owner, int index, QWidget* parent)
    : QLineEdit(parent), m_owner(owner), m_index(index) {
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setMaxLength(3);
    setValidator(new FieldValidator(this));
    // Tab goes from control to control, not from field to field.
    setFocusPolicy(Qt::ClickFocus);
}

void IpFieldEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_owner->m_current = m_index;
    selectAll();
}

void IpFieldEdit::keyPressEvent(QKeyEvent* event) {
    // Keypad digits carry KeypadModifier; without masking it they would not count as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QString typed = event->text();
    const bool plain = mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    if (plain && typed.size() == 1 && typed[0].isDigit()) {
        QString next = text();
        // Builds the text the key would produce, with any selection replaced: 6 typed after "25"
        // gives 256 and is dropped, but over a selected "25" it gives 6.
        int from = hasSelectedText() ? selectionStart() : cursorPosition();
        int length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
        next.replace(from, length, typed);
        // A field holds 0..255; a digit that would go beyond is not taken.
        if (next.size() > 3 || next.toInt() > 255) return;
        QLineEdit::keyPressEvent(event);
        // Only a third digit entered at the end moves on; "25" waits for a separator, and an edit
        // in mid-field keeps the caret where it is.
        if (text().size() == 3 && cursorPosition() == 3 && m_index < 3)
            m_owner->focusField(m_index + 1, true);
        return;
    }
    if (plain && (typed == QLatin1String(".") || typed == QLatin1String(" "))) {
        // The separator is swallowed either way, so an empty field or the last one simply keeps
        // the focus.
        if (!text().isEmpty() && m_index < 3) m_owner->focusField(m_index + 1, true);
        return;
    }
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Backspace:
                // Moves to the end of the previous field without deleting; the next Backspace
                // deletes there.
                if (cursorPosition() == 0 && !hasSelectedText() && m_index > 0) {
                    m_owner->focusField(m_index - 1, false);
                    return;
                }
                break;
            case Qt::Key_Left:
                if (cursorPosition() == 0 && !hasSelectedText() && m_index > 0) {
                    m_owner->focusField(m_index - 1, false);
                    return;
                }
                break;
            case Qt::Key_Right:
                if (cursorPosition() == text().size() && !hasSelectedText() && m_index < 3) {
                    m_owner->focusField(m_index + 1, false);
                    // focusField leaves the caret at the end, but moving right must enter the
                    // field at its start.
                    m_owner->field(m_index + 1)->setCursorPosition(0);
                    return;
                }
                break;
            default:
                break;
        }
    }
    // Other printable characters are not taken; Enter, Esc and Tab go on to the dialog.
    if (!typed.isEmpty() && typed[0].isPrint() && !(mods & Qt::ControlModifier)) return;
    QLineEdit::keyPressEvent(event);
}

IpAddressWidget::IpAddressWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto* edit = new IpFieldEdit(this, i, this);
        m_fields[static_cast<std::size_t>(i)] = edit;
        layout->addWidget(edit, 1);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (m_changed) m_changed();
        });
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(dot);
        }
    }
    // Set before the proxy, because Qt passes a later policy on to the proxy and the first field
    // would lose its ClickFocus.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_fields[0]);
}

void IpAddressWidget::setAddress(DWORD address) {
    // The first field is the most significant byte: 0xC0A80001 becomes 192, 168, 0, 1.
    setFields(static_cast<BYTE>(address >> 24), static_cast<BYTE>(address >> 16),
              static_cast<BYTE>(address >> 8), static_cast<BYTE>(address));
}

void IpAddressWidget::setFields(BYTE f0, BYTE f1, BYTE f2, BYTE f3) {
    const BYTE values[4] = {f0, f1, f2, f3};
    // m_changed can run after each field whose text differs, so a callback may read a mix of old
    // and new fields.
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<std::size_t>(i)]->setText(QString::number(values[i]));
}

int IpAddressWidget::address(std::array<BYTE, 4>& fields) const {
    int filled = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const QString t = m_fields[i]->text();
        fields[i] = t.isEmpty() ? 0 : static_cast<BYTE>(std::min(t.toInt(), 255));
        if (!t.isEmpty()) ++filled;
    }
    return filled;
}

bool IpAddressWidget::isBlank() const {
    for (auto* f : m_fields)
        if (!f->text().isEmpty()) return false;
    return true;
}

void IpAddressWidget::clear() {
    for (auto* f : m_fields) f->clear();
}

void IpAddressWidget::focusField(int index, bool selectAll) {
    if (index < 0 || index > 3) return;
    m_current = index;
    IpFieldEdit* f = m_fields[static_cast<std::size_t>(index)];
    f->setFocus(Qt::OtherFocusReason);
    if (selectAll) {
        f->selectAll();
    } else {
        // Gaining the focus selects the whole field in focusInEvent, so the selection is dropped
        // here, after setFocus.
        f->deselect();
        f->setCursorPosition(static_cast<int>(f->text().size()));
    }
}

}  // namespace zelk
