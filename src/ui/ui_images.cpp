#include "ui/ui_images.h"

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
