/*
 * Checks a Qt asset manager: icons scaled to the layout unit, colours and fonts looked up by name,
 * and calls put off until the event loop runs. Tests that need a manager build their own, so
 * nothing loaded in one reaches another. Look-ups return base pointers, which are cast to the Qt
 * types where a pixmap or a font is wanted. The delayed-call tests post first and pump events
 * afterwards, because nothing may run inside the posting call itself.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/LifetimeGuard.h"
#include "widgets/qt/assets/QtAssetManager.h"

namespace {

// Runs the event loop until nothing more is pending.
void drainEvents() {
    // Several passes, because a callback may post another one that a later pass has to pick up.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

TEST(QtAssetManager, LayoutUnitIsTheWidthOfAZeroAndScalesIcons) {
    QtAssetManager manager;
    const int mPx = manager.getmPx();
    // Above 2, even the smallest scale leaves a real picture: 3 * 0.5 truncates to 1 pixel, not 0.
    ASSERT_GT(mPx, 2);
    // The pictures are rendered larger than any place they are shown, so they are scaled down to exactly the square.
    for (double scale : {0.5, 1.0, 1.5, 2.9}) {
        SCOPED_TRACE(scale);
        manager.loadIcon("close", "light/close_sign.png", scale);
        auto* icon = dynamic_cast<QtIconAsset*>(manager.getIcon("close"));
        ASSERT_NE(icon, nullptr);
        // Truncated, not rounded: a unit of 9 at scale 1.5 gives 13.
        const int expected = static_cast<int>(mPx * scale);
        EXPECT_EQ(icon->getPixmap()->width(), expected);
        EXPECT_EQ(icon->getPixmap()->height(), expected);
    }
}

TEST(QtAssetManager, SmallPicturesAreNeverEnlarged) {
    QtAssetManager manager;
    manager.loadIcon("play", "light/play.png", 100.0); // 48 pixels drawn, far smaller than the square asked for
    auto* icon = dynamic_cast<QtIconAsset*>(manager.getIcon("play"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getPixmap()->width(), 48);
}

TEST(QtAssetManager, AMissingPictureThrowsAndKeepsTheEarlierIcon) {
    QtAssetManager manager;
    manager.loadIcon("ok", "light/ok.png", 1.0);
    // Kept to compare identity afterwards: the failed load must neither replace the entry nor
    // remove it.
    IconAsset* before = manager.getIcon("ok");
    try {
        manager.loadIcon("ok", "light/no_such_picture.png", 1.0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to load pixmap: light/no_such_picture.png");
    }
    EXPECT_EQ(manager.getIcon("ok"), before);
    EXPECT_EQ(manager.iconCount(), 1u);
}

TEST(QtAssetManager, LookUpFallsBackToTheFirstNameAndIsNullWhenEmpty) {
    QtAssetManager manager;
    EXPECT_EQ(manager.getColor("text"), nullptr);
    EXPECT_EQ(manager.getFont("normal"), nullptr);
    EXPECT_EQ(manager.getIcon("ok"), nullptr);

    manager.loadColor("text", "#4C4C4C");
    manager.loadColor("background", "#FFFFFF");
    manager.loadFont("title", "Sans", 12, 700, false);
    manager.loadFont("bar", "Sans", 9, 400, false);
    EXPECT_EQ(manager.getColor("text")->getRawStr(), "#4C4C4C");
    // The first name in sorted order, not in load order: "background" was loaded second but comes
    // before "text", just as "bar" comes before "title" below.
    EXPECT_EQ(manager.getColor("no such colour")->getRawStr(), "#FFFFFF");
    EXPECT_EQ(manager.getFont("no such font"), manager.getFont("bar"));
    // A miss inserts nothing.
    EXPECT_EQ(manager.colorCount(), 2u);
    EXPECT_EQ(manager.fontCount(), 2u);
}

TEST(QtAssetManager, AReplacedAssetStaysUsable) {
    QtAssetManager manager;
    manager.loadColor("button", "#2687fb");
    // Held across the reload on purpose; callers that kept the pointer read it after the name has
    // moved on to a new asset.
    auto* first = dynamic_cast<QtColorAsset*>(manager.getColor("button"));
    manager.loadColor("button", "#FF2020");
    EXPECT_EQ(manager.colorCount(), 1u);
    EXPECT_EQ(manager.getColor("button")->getRawStr(), "#FF2020");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getRawStr(), "#2687fb"); // still alive
}

TEST(QtAssetManager, ColoursKeepTheirTextAndParseIt) {
    struct Case {
        std::string text;
        bool valid;
        QColor color;
    };
    const std::vector<Case> cases = {
        {"#2687fb", true, QColor(0x26, 0x87, 0xfb)},
        {"#2687FB", true, QColor(0x26, 0x87, 0xfb)},
        {"#000", true, QColor(0, 0, 0)},
        {"yellow", true, QColor(255, 255, 0)},
        {"transparent", true, QColor(Qt::transparent)},
        {"not a colour", false, QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QtColorAsset asset(c.text);
        EXPECT_EQ(asset.getRawStr(), c.text);
        EXPECT_EQ(asset.getColorStr().toStdString(), c.text); // style sheets paste it unchanged, case included
        EXPECT_EQ(asset.getColor().isValid(), c.valid);
        if (c.valid) {
            // Comparing rgba includes the alpha, so "transparent" cannot pass as opaque black.
            EXPECT_EQ(asset.getColor().rgba(), c.color.rgba());
        }
    }
}

TEST(QtAssetManager, FontsUseTheDefaultFamilyWithTheirSizeWeightAndStyle) {
    QtAssetManager manager;
    manager.loadFont("a", "Some Family", 14, 700, true);
    // A different family with the same size, weight and style: the fonts come out equal because
    // the requested family is not used.
    manager.loadFont("b", "Another Family", 14, 700, true);
    const QFont a = dynamic_cast<QtFontAsset*>(manager.getFont("a"))->getQFont();
    const QFont b = dynamic_cast<QtFontAsset*>(manager.getFont("b"))->getQFont();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.family(), QFont().family());
    EXPECT_DOUBLE_EQ(a.pointSizeF(), 14.0);
    EXPECT_EQ(a.weight(), QFont::Bold);
    EXPECT_TRUE(a.italic());
    EXPECT_EQ(a.hintingPreference(), QFont::PreferNoHinting);
}

TEST(QtAssetManager, ADelayOfZeroRunsAfterTheCurrentEventInOrder) {
    QtAssetManager manager;
    LifetimeGuard owner;
    std::vector<int> ran;
    manager.executeAfter(0, owner, [&] { ran.push_back(1); });
    manager.executeAfter(0, owner, [&] {
        ran.push_back(2);
        manager.executeAfter(0, owner, [&] { ran.push_back(4); }); // posted while running: runs on a later pass
    });
    manager.executeAfter(0, owner, [&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()); // never inside the call
    drainEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(QtAssetManager, ACallWhoseOwnerHasGoneIsDropped) {
    QtAssetManager manager;
    int ran = 0;
    auto owner = std::make_unique<LifetimeGuard>();
    manager.executeAfter(0, *owner, [&] { ++ran; });
    manager.executeAfter(0, std::weak_ptr<void>(), [&] { ++ran; }); // no owner at all counts as gone
    LifetimeGuard survivor;
    // Adds 10 rather than 1 so the total tells the calls apart: 11 or 12 would mean that a dropped
    // call had run.
    manager.executeAfter(0, survivor, [&] { ran += 10; });
    // The owner goes after posting but before any event is handled, so the check has to happen
    // when the call falls due.
    owner.reset();
    drainEvents();
    EXPECT_EQ(ran, 10);
}

TEST(QtAssetManager, ADelayedCallWaitsForItsTime) {
    QtAssetManager manager;
    LifetimeGuard owner;
    QEventLoop loop;
    bool ran = false;
    manager.executeAfter(300, owner, [&] {
        ran = true;
        // Ends loop.exec() below, so the test lasts about 300 ms and not the 10 seconds of the
        // safety net.
        loop.quit();
    });
    drainEvents();
    EXPECT_FALSE(ran);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // only a safety net: the call ends the loop
    loop.exec();
    EXPECT_TRUE(ran);
}

} // namespace
