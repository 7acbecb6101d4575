#pragma once

class QObject;

namespace zelk {

// When a dialog or box closes and no window has the keyboard, gives it back to the window
// the dialog stood over; a dialog that opens over the window in use gets the keyboard, and
// so does a main window that opens while none has it. A window manager does all three;
// without one the keys would go nowhere, or to the wrong window.
void returnFocusWhenDialogsClose(QObject* application);

}  // namespace zelk
