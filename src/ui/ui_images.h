// The program's pictures: the application icon, the logo and the four row images, each
// with a picture for screens scaled 2x, so nothing is blurred there.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zelk {

// Conflict: a device for which two different replies came in one search.
enum class RowImage { Device, NoAddress, Searching, NothingFound, Conflict };

QIcon applicationIcon();
QIcon rowIcon(RowImage image);
// 99 x 95 logical pixels, drawn for the given device pixel ratio.
QPixmap logoPixmap(qreal devicePixelRatio);

}  // namespace zelk
