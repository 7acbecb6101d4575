// The program's message boxes: one OK button, no icon, the text always plain (a device's
// message may hold markup-like text, and it is shown as sent).
//
// Threads: UI thread only. The box runs its own event loop, in which the windows keep
// handling posted work.
#pragma once

#include <QString>

class QWidget;

namespace zelk {

// Captioned with the product title; owner may be null.
void showProductMessage(QWidget* owner, const QString& text);
// A box of its own (no owner) with the given caption, as the engine's error boxes are.
void showMessage(QWidget* owner, const QString& text, const QString& caption);

}  // namespace zelk
