#include "ui/address_edit.h"

#include <arpa/inet.h>

#include <QAction>
#include <QFocusEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <cstring>

#include "protocol/address_text.h"
#include "protocol/device_record.h"

namespace zelk {
namespace {

// "A.B.C.D/NN" split at the last '/', or none when the text has no '/'.
std::optional<std::pair<QStringView, QStringView>> splitPrefix(QStringView text) {
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0) return std::nullopt;
    return std::pair{text.left(slash), text.mid(slash + 1)};
}

std::optional<int> parsePrefix(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty() || text.size() > 2) return std::nullopt;
    int bits = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > u'9') return std::nullopt;
        bits = bits * 10 + (c.unicode() - u'0');
    }
    return bits <= 32 ? std::optional(bits) : std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parseDottedAddress(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty()) return 0;
    // Anything beyond Latin-1 is no digit or dot; '?' then fails the parse.
    const QByteArray latin1 = text.toLatin1();
    // Decimal only, as the fields were: 010 is ten, not an octal eight.
    return parseIpv4(std::string_view(latin1.constData(), static_cast<std::size_t>(latin1.size())),
                     LeadingZeros::ReadAsDecimal);
}

AddressEdit::AddressEdit(Prefix prefix, QWidget* parent)
    : QLineEdit(parent),
      m_prefix(prefix),
      m_faultMark(
          new QAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QString(), this)) {
    m_faultMark->setToolTip(QString());
    // Room for "255.255.255.255/32" and a little slack for pasted spaces.
    setMaxLength(40);
    connect(this, &QLineEdit::textChanged, this, &AddressEdit::onTextChanged);
    if (m_prefix == Prefix::Accepted)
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
    const QString content = text();
    if (auto parts = splitPrefix(content)) {
        if (m_prefix == Prefix::Refused || !parsePrefix(parts->second)) return std::nullopt;
        return parseDottedAddress(parts->first);
    }
    return parseDottedAddress(content);
}

std::optional<int> AddressEdit::prefixLength() const {
    if (m_prefix == Prefix::Refused) return std::nullopt;
    const QString content = text();
    const auto parts = splitPrefix(content);
    if (!parts || !parseDottedAddress(parts->first)) return std::nullopt;
    return parsePrefix(parts->second);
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
    const auto parts = splitPrefix(text());
    setText(parts->first.trimmed().toString());
}

}  // namespace zelk
