#include <gtest/gtest.h>

#include <QImageReader>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "widgets/qt/assets/QtAssetManager.h"
#include "widgets/theme/AssetsLoader.h"
#include "widgets/theme/ThemeTables.h"

namespace {

// The theme the studio starts with, loaded for real: every picture comes out of the compiled resources at the size
// it is shown at, so a picture that goes missing or breaks fails here rather than at someone's start-up.
TEST(LightTheme, LoadsCompletelyWithEveryIconAtItsSize) {
    QtAssetManager manager;
    AssetsLoader("light").loadAssets(&manager);
    EXPECT_EQ(manager.fontCount(), 19u);
    EXPECT_EQ(manager.iconCount(), 121u);
    EXPECT_EQ(manager.colorCount(), 55u);

    const int mPx = manager.getmPx();
    ASSERT_GT(mPx, 2);
    for (const ThemeIcon& entry : THEME_ICONS) {
        SCOPED_TRACE(entry.name);
        auto* icon = dynamic_cast<QtIconAsset*>(manager.getIcon(entry.name));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(icon->getPixmap(), nullptr);
        // Fitted into the square, never enlarged past the picture itself.
        const QSize picture = QImageReader(QString::fromStdString(":/resources/images/light/" + entry.file)).size();
        ASSERT_TRUE(picture.isValid());
        const int expected = std::min(static_cast<int>(mPx * entry.scale), picture.width());
        if (expected == 0) {
            // "none" at a tenth of mPx: nothing to draw below mPx 10.
            EXPECT_TRUE(icon->getPixmap()->isNull());
            continue;
        }
        EXPECT_FALSE(icon->getPixmap()->isNull());
        EXPECT_EQ(icon->getPixmap()->width(), expected);
        EXPECT_EQ(icon->getPixmap()->height(), expected);
    }

    // Look-ups by name, and the misses' fall-backs.
    EXPECT_EQ(manager.getColor("highlight")->getRawStr(), "#2687fb");
    EXPECT_EQ(manager.getColor("no such colour")->getRawStr(), "#FFFFFF");
    EXPECT_EQ(manager.getColor("default")->getRawStr(), "yellow");
    EXPECT_EQ(manager.getFont("no such font"), manager.getFont("bar_central"));
    EXPECT_EQ(manager.getIcon("no such icon"), manager.getIcon("blue_dot"));
    const QFont title = dynamic_cast<QtFontAsset*>(manager.getFont("title"))->getQFont();
    EXPECT_EQ(title.pointSizeF(), 24.0);
    EXPECT_EQ(title.weight(), QFont::ExtraBold);
}

TEST(LightTheme, AThemeWithoutPicturesFailsAtItsFirstIcon) {
    QtAssetManager manager;
    try {
        AssetsLoader("blue").loadAssets(&manager);
        FAIL() << "a theme without pictures loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to load pixmap: blue/close_sign.png");
    }
    EXPECT_EQ(manager.fontCount(), 19u);
    EXPECT_EQ(manager.iconCount(), 0u);
    EXPECT_EQ(manager.colorCount(), 0u);
}

} // namespace
