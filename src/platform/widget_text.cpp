/*
 * Sets and reads the text of labels, buttons, group boxes, line edits and top-level windows,
 * choosing the Qt call by the widget's type. A label also keeps its text as written in a dynamic
 * property, so widgetText can return the "&" marks that the display dropped. Null and other kinds
 * of widget are ignored when setting and read as empty.
 */
#include "platform/widget_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace zelk {
namespace {
const char kRawText[] = "zelkText";
const char kNoPrefix[] = "zelkNoPrefix";
}  // namespace

// A lone "&" at the end is dropped: "A&B && C&" becomes "AB & C".
QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // "&&" keeps one, "&x" keeps x
        } else if (text[i] == u'&') {
            continue;
        }
        out += text[i];
    }
    return out;
}

bool hasMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return true;
        // Steps over the second half of "&&"; otherwise "A&&B" would seem to have the mnemonic B.
        ++i;
    }
    return false;
}

// Call this before setWidgetText, which reads the mark when it sets the text; a later change does
// not alter what is already shown. Plain text format keeps Qt from taking tags in the text as
// markup.
void setStaticStyle(QLabel* label, bool noPrefix) {
    label->setProperty(kNoPrefix, noPrefix);
    label->setTextFormat(Qt::PlainText);
}

void setWidgetText(QWidget* widget, const QString& text) {
    if (!widget) return;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setProperty(kRawText, text);
        bool noPrefix = label->property(kNoPrefix).toBool();
        // With a buddy Qt draws the mnemonic itself and wires Alt+letter to the buddy.
        if (noPrefix)
            label->setText(text);
        else if (label->buddy())
            label->setText(text);
        else
            label->setText(withoutMnemonics(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (widget->isWindow()) {
        widget->setWindowTitle(text);
    }
}

QString widgetText(const QWidget* widget) {
    if (!widget) return {};
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        QVariant raw = label->property(kRawText);
        // A label whose text never went through setWidgetText has no stored copy, so its displayed
        // text is returned.
        return raw.isValid() ? raw.toString() : label->text();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    if (widget->isWindow()) return widget->windowTitle();
    return {};
}

}  // namespace zelk
