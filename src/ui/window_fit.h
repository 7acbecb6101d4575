// Growing a top-level window to show what it holds, as far as its screen has room.
//
// Threads: UI thread only.
#pragma once

class QWidget;

namespace zelk {

// Widens the window to width (its frame aside), never past the available width of its
// screen and never narrower than it is; a window that would then reach past the screen's
// right edge is moved left. A maximized or full-screen window is left as it is.
void widenWithinScreen(QWidget& window, int width);

}  // namespace zelk
