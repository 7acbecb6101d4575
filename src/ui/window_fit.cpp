/*
 * Widens a window in three steps: measure the screen's room less the frame, resize within it, then
 * shift the window left by what still sticks out.
 */
#include "ui/window_fit.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace zelk {

void widenWithinScreen(QWidget& window, int width) {
    if (window.isMaximized() || window.isFullScreen() || width <= window.width()) return;
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame, once the window has one, counts against the room.
    const int frame = std::max(0, window.frameGeometry().width() - window.width());
    const int widest = room.width() - frame;
    if (widest <= window.width()) return;
    window.resize(std::min(width, widest), window.height());
    const QRect outer = window.frameGeometry();
    // With the room ending at 1919 and the frame at 2009, the window moves 90 pixels left, but not
    // past the room's left edge.
    if (window.isVisible() && outer.right() > room.right())
        window.move(std::max(room.left(), outer.left() - (outer.right() - room.right())),
                    window.y());
}

}  // namespace zelk
