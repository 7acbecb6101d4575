// The drawn pictures as the windows load them: the sizes the windows need, at 1x and 2x.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/ui_images.h"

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
