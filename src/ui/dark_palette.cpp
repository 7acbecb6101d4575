/*
 * Builds a complete dark QPalette and installs it with the Fusion style for the whole application.
 * useDarkColours is the entry point and takes its colours from darkPalette, which keeps no state.
 */
#include "ui/dark_palette.h"

#include <QApplication>
#include <QStyleFactory>

namespace zelk {

QPalette darkPalette() {
    // The text colour on the window colour gives about 9.8:1, and the greyed one about 5:1.
    // Recompute such ratios when changing a shade.
    const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xE6, 0xE6, 0xE6);
    const QColor greyed(0xA6, 0xA6, 0xA6);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x2C));
    palette.setColor(QPalette::ToolTipBase, QColor(0x45, 0x45, 0x45));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, greyed);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xFF, 0x6E, 0x6E));
    palette.setColor(QPalette::Link, QColor(0x7A, 0xB4, 0xFF));
    palette.setColor(QPalette::LinkVisited, QColor(0xC3, 0xA0, 0xFF));
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x5F, 0x9E));
    palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    // Fusion draws frames and bevels from these.
    palette.setColor(QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
    palette.setColor(QPalette::Midlight, QColor(0x4A, 0x4A, 0x4A));
    palette.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    // setColor without a group writes the disabled group too, so these overrides have to follow
    // the calls above; placed earlier they would be overwritten.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        palette.setColor(QPalette::Disabled, role, greyed);
    // A selection in a disabled widget turns grey instead of blue.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4A, 0x4A, 0x4A));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
    return palette;
}

void useDarkColours() {
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
}

}  // namespace zelk
