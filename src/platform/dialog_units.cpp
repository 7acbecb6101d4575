/*
 * Scales dialog template rectangles to pixels: dialogFont picks a font, dialogBaseUnits measures
 * it, and dialogUnitsToPixels multiplies by the result.
 */
#include "platform/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdlib>

namespace zelk {
namespace {

// a * b / c rounded to nearest, as the template arithmetic expects.
int mulDiv(int a, int b, int c) {
    long long p = static_cast<long long>(a) * b;
    long long half = c / 2;
    // Division truncates toward zero, so half the divisor is added away from zero: 7 units at
    // width 6 give (42 + 2) / 4 = 11, and -7 give -11.
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

DialogBaseUnits dialogBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The string has 52 letters, so width / 26 is twice the average; adding 1 before halving
    // rounds it. 330 pixels: 12, then 13 / 2 = 6.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
    return QRect(mulDiv(x, units.cx, 4), mulDiv(y, units.cy, 8), mulDiv(cx, units.cx, 4),
                 mulDiv(cy, units.cy, 8));
}

QFont dialogFont(const char* family, int points, bool* substituted) {
    QString name = family ? QString::fromUtf8(family) : QString();
    bool available =
        !name.isEmpty() && QFontDatabase::families().contains(name, Qt::CaseInsensitive);
    if (substituted) *substituted = !available;
    if (!available) return QApplication::font();
    QFont font(name);
    if (points > 0) font.setPointSize(points);
    return font;
}

}  // namespace zelk
