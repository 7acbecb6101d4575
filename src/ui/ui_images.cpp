#include "ui/ui_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>

// Qt's resource initialisation must be named outside any namespace; the images live in a
// static library, whose resources are not registered on their own.
static void initImageResources() {
    Q_INIT_RESOURCE(ui_images);
}

namespace zelk {
namespace {

void ensureResources() {
    static const bool done = (initImageResources(), true);
    (void)done;
}

QIcon iconFromFiles(const char* name, int size) {
    ensureResources();
    const QString base = QStringLiteral(":/zelk/images/") + QString::fromLatin1(name);
    QIcon icon;
    icon.addFile(base + QStringLiteral(".png"), QSize(size, size));
    icon.addFile(base + QStringLiteral("@2x.png"), QSize(2 * size, 2 * size));
    return icon;
}

// A warning sign (an amber triangle with a dark mark), drawn at each size so that it stays
// sharp on scaled screens.
QIcon warningIcon(int size) {
    QIcon icon;
    for (const int pixels : {size, 2 * size}) {
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = pixels / 16.0;
        QPainterPath triangle;
        triangle.moveTo(8 * unit, 1 * unit);
        triangle.lineTo(15 * unit, 14.5 * unit);
        triangle.lineTo(1 * unit, 14.5 * unit);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(0xF2, 0xB1, 0x1C));
        painter.setPen(QPen(QColor(0x5A, 0x3C, 0x00), unit));
        painter.drawPath(triangle);
        painter.fillRect(QRectF(7.25 * unit, 5 * unit, 1.5 * unit, 5 * unit),
                         QColor(0x30, 0x20, 0));
        painter.fillRect(QRectF(7.25 * unit, 11 * unit, 1.5 * unit, 1.5 * unit),
                         QColor(0x30, 0x20, 0));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon applicationIcon() {
    ensureResources();
    QIcon icon(QStringLiteral(":/zelk/images/app.ico"));  // 16 and 32 pixels
    icon.addFile(QStringLiteral(":/zelk/images/app-64.png"), QSize(64, 64));
    return icon;
}

QIcon rowIcon(RowImage image) {
    switch (image) {
        case RowImage::Device:
            return iconFromFiles("device", 16);
        case RowImage::Searching:
            return iconFromFiles("searching", 16);
        case RowImage::NoAddress:
        case RowImage::NothingFound:  // the same picture
            return iconFromFiles("no_address", 16);
        case RowImage::Conflict:
            return warningIcon(16);
    }
    return {};
}

QPixmap logoPixmap(qreal devicePixelRatio) {
    ensureResources();
    const bool large = devicePixelRatio > 1.0;
    QPixmap logo(large ? QStringLiteral(":/zelk/images/logo@2x.png")
                       : QStringLiteral(":/zelk/images/logo.png"));
    logo.setDevicePixelRatio(large ? 2.0 : 1.0);
    return logo;
}

}  // namespace zelk
