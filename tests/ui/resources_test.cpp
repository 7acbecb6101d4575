// The drawn pictures as the windows load them: the sizes the resources promise.
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt_text.h"
#include "ui/res/resource_ids.h"

namespace zelk::test {
namespace {

TEST(Resources, TheApplicationIconHoldsBothSizes) {
    const QIcon icon = iconOf(loadIconResource(IDR_MAINFRAME));
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

TEST(Resources, RowIconsAreSixteenPixelsWithTransparency) {
    for (int id : {IDI_DEVICE, IDI_NO_ADDRESS, IDI_SEARCHING, IDI_NOTHING_FOUND}) {
        const QIcon icon = iconOf(loadIconResource(id));
        ASSERT_FALSE(icon.isNull()) << id;
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)}) << id;
        EXPECT_TRUE(icon.pixmap(16, 16).toImage().hasAlphaChannel()) << id;
    }
}

TEST(Resources, TheLogoIs99By95InTwentyFourBitColour) {
    const QImage logo = loadBitmapResource(IDB_LOGO).toImage();
    EXPECT_EQ(logo.size(), QSize(99, 95));
    EXPECT_FALSE(logo.hasAlphaChannel());
    EXPECT_GE(logo.depth(), 24);
}

}  // namespace
}  // namespace zelk::test
