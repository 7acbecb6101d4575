#pragma once

class QObject;

namespace zelk {

// When a dialog or box closes and no window has the keyboard, gives it back to the window
// the dialog stood over. A window manager does this; without one the keys would go nowhere.
void returnFocusWhenDialogsClose(QObject* application);

}  // namespace zelk
