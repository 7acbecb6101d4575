// Dialog units: template positions and sizes in quarters of the dialog font's average
// character width and eighths of its height, turned into pixels as the templates expect.
#pragma once

#include <QFont>
#include <QRect>

namespace zelk {

struct DialogBaseUnits {
    int cx = 0;  // average character width, pixels
    int cy = 0;  // character height, pixels
};

// The average width of "A".."Z" "a".."z" (rounded as the templates' platform rounds it)
// and the font's height.
DialogBaseUnits dialogBaseUnits(const QFont& font);
QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);

// The template's font. "MS Sans Serif" and other fonts this desktop lacks give the
// application's default font instead; *substituted says so.
QFont dialogFont(const char* family, int points, bool* substituted = nullptr);

}  // namespace zelk
