#include "ui/address_edit.h"

#include <arpa/inet.h>

#include <QAction>
#include <QFocusEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cstring>

#include "protocol/address_text.h"
#include "protocol/device_address_check.h"
#include "protocol/device_record.h"

namespace zelk {
namespace {

QByteArray entered(const QString& text) {
    return text.trimmed().toLatin1();
}

AddressReading readField(const QString& text, AddressField field) {
    const QByteArray bytes = entered(text);
    return readAddressField(std::string_view(bytes.constData(), bytes.size()), field,
                            AddressEntry::Typed);
}

}  // namespace

AddressEdit::AddressEdit(AddressField field, QWidget* parent)
    : QLineEdit(parent),
      m_field(field),
      m_faultMark(
          new QAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QString(), this)) {
    m_faultMark->setToolTip(QString());
    // Room for "255.255.255.255/32" and a little slack for pasted spaces.
    setMaxLength(40);
    connect(this, &QLineEdit::textChanged, this, &AddressEdit::onTextChanged);
    if (m_field == AddressField::Ip)
        connect(this, &QLineEdit::editingFinished, this, &AddressEdit::dropTypedPrefix);
}

void AddressEdit::setFault(const QString& reason) {
    const bool faulty = !reason.isEmpty();
    if (faulty == property("invalid").toBool() && m_faultMark->toolTip() == reason) return;
    setProperty("invalid", faulty);
    m_faultMark->setToolTip(reason);
    // Qt 6.4 keeps drawing the icon of a hidden action: the mark comes and goes whole.
    if (faulty && !actions().contains(m_faultMark)) {
        addAction(m_faultMark, QLineEdit::TrailingPosition);
        for (QToolButton* mark : findChildren<QToolButton*>())
            mark->setAccessibleName(tr("Invalid entry"));
    } else if (!faulty) {
        removeAction(m_faultMark);
    }
    // Qt 6.4 passes no "invalid entry" state on to the accessibility bus, so the mark is
    // said in the field's description.
    setAccessibleDescription(faulty ? tr("Invalid entry: %1").arg(reason) : QString());
}

QSize AddressEdit::minimumSizeHint() const {
    QSize least = QLineEdit::minimumSizeHint();
    const QSize typical = sizeHint();
    const QMargins margins = textMargins() + contentsMargins();
    // Text, frame, and the room of the mark, which comes and goes.
    const int text = fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255/32")) +
                     margins.left() + margins.right() + typical.height() +
                     2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) + 4;
    least.setWidth(std::max(least.width(), text));
    least.setHeight(std::max(least.height(), typical.height()));
    return least;
}

void AddressEdit::setAddress(std::uint32_t networkOrder) {
    char text[kIpv4TextSize];
    setText(QString::fromLatin1(formatIpv4(networkOrder, text)));
}

std::optional<std::uint32_t> AddressEdit::address() const {
    const AddressReading reading = readField(text(), m_field);
    // An address a device cannot have is still the address typed; the dialog refuses it.
    const bool unusable = reading.problem == AddressProblem::Broadcast ||
                          reading.problem == AddressProblem::Multicast;
    return !reading.problem || unusable ? reading.address : std::nullopt;
}

QByteArray AddressEdit::enteredText() const {
    return entered(text());
}

std::optional<int> AddressEdit::prefixLength() const {
    return readField(text(), m_field).prefixBits;
}

void AddressEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Back from the field's own context menu, the selection is the user's.
    if (event->reason() == Qt::PopupFocusReason) return;
    // After the click that brought the focus has placed the caret.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void AddressEdit::onTextChanged(const QString&) {
    if (const auto bits = prefixLength()) emit prefixTyped(maskOfPrefix(*bits));
}

void AddressEdit::dropTypedPrefix() {
    if (!prefixLength()) return;
    const QString typed = text();
    setText(typed.left(typed.indexOf(u'/')).trimmed());
}

}  // namespace zelk
