// The drawn pictures as the windows load them: the sizes the windows need, at 1x and 2x.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/dark_palette.h"
#include "ui/ui_images.h"
#include "ui_test_support.h"

namespace zelk::test {
namespace {

TEST(Resources, TheApplicationIconHoldsEverySize) {
    const QList<QSize> sizes = applicationIcon().availableSizes();
    for (int size : {16, 32, 64}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

TEST(Resources, RowIconsAreSixteenPixelsAndThirtyTwoForScaledScreensWithTransparency) {
    for (RowImage image : {RowImage::Device, RowImage::NoAddress, RowImage::Searching,
                           RowImage::NothingFound, RowImage::Conflict}) {
        const QIcon icon = rowIcon(image);
        const QList<QSize> sizes = icon.availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)));
        EXPECT_TRUE(sizes.contains(QSize(32, 32)));
        const QImage sharp = icon.pixmap(QSize(16, 16), 2.0).toImage();
        EXPECT_EQ(sharp.size(), QSize(32, 32));
        EXPECT_TRUE(sharp.hasAlphaChannel());
    }
}

// A row icon stands out on a dark list (Fusion with a dark palette, --dark's own) as on a
// light one, on a selected dark row too: some part of it has at least the 3:1 contrast asked of
// graphics against the row's background.
TEST(Resources, RowIconsStandOutOnADarkListAsOnALightOne) {
    const QPalette dark = darkPalette();
    for (const QColor background :
         {QColor(255, 255, 255), QColor(42, 42, 42), QColor(25, 25, 25), dark.color(QPalette::Base),
          dark.color(QPalette::AlternateBase), dark.color(QPalette::Highlight)}) {
        for (RowImage image : {RowImage::Device, RowImage::NoAddress, RowImage::Searching,
                               RowImage::NothingFound, RowImage::Conflict}) {
            for (const int size : {16, 32}) {
                QImage shown(size, size, QImage::Format_RGB32);
                shown.fill(background);
                QPainter painter(&shown);
                painter.drawPixmap(0, 0, rowIcon(image).pixmap(size, size));
                painter.end();
                double best = 1;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        best = std::max(best, contrastRatio(shown.pixelColor(x, y), background));
                EXPECT_GE(best, 3.0) << "image " << static_cast<int>(image) << " at " << size
                                     << " on " << background.name().toStdString();
            }
        }
    }
}

TEST(Resources, TheLogoIs99By95InTwentyFourBitColourAndTwiceThatFor2x) {
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap logo = logoPixmap(ratio);
        EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(99, 95)) << ratio;
        const QImage pixels = logo.toImage();
        EXPECT_EQ(pixels.size(), QSize(99, 95) * ratio);
        EXPECT_FALSE(pixels.hasAlphaChannel());
        EXPECT_GE(pixels.depth(), 24);
    }
}

}  // namespace
}  // namespace zelk::test
