// Dark colours for the windows (--dark): the Fusion style with a dark palette, for desktops
// whose dark theme Qt does not follow. Every text role has at least 4.5:1 contrast with the
// background it is drawn on (3:1 for disabled texts), so labels, rows, buttons and notes
// stay readable.
//
// Threads: UI thread only.
#pragma once

#include <QPalette>

namespace zelk {

QPalette darkPalette();
// Fusion and darkPalette() for the whole application; before the first window is made.
void useDarkColours();

}  // namespace zelk
