// The text of a dialog's widget, whatever kind it is, the way the window code reads and
// sets it. Static texts keep their "&" mnemonics as written; what they show depends on
// SS_NOPREFIX and on whether the mnemonic has a control to go to.
#pragma once

#include <QString>

class QWidget;
class QLabel;

namespace zelk {

void setWidgetText(QWidget* widget, const QString& text);
QString widgetText(const QWidget* widget);

// Static text: "&&" shows "&", "&x" shows "x" (the mnemonic).
QString withoutMnemonics(const QString& text);
bool hasMnemonic(const QString& text);

// Marks a label as a static of the template (its style decides the mnemonic handling).
void setStaticStyle(QLabel* label, bool noPrefix);

}  // namespace zelk
