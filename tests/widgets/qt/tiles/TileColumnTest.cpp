/*
 * Checks message tiles and the column that stacks them: icons and sizes, the column's height as
 * tiles come and go, and closing in awkward moments. A press on a tile's close control runs its
 * callback, which takes the tile out of the column's list and layout at once and leaves the
 * deletion to the event loop. The tests therefore look twice, right after the click and again
 * after runDeferredDeletes(). Heights are counted in mPx, the manager's layout unit.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "widgets/qt/ThemedClockManager.h"
#include "widgets/qt/tiles/TileColumn.h"

namespace {

using ostrel_test::runDeferredDeletes;
using ostrel_test::ThemedClockManager;

QWidget* widgetOf(IconButtonWidget& button) {
    return static_cast<QWidget*>(button.getShowable());
}

// Reads the column's own list, so the result shows which tiles it still counts as its own and in
// what order.
std::vector<std::string> textsOf(const TileColumn& column) {
    std::vector<std::string> texts;
    for (const TileMessage* tile : column.tiles) {
        texts.push_back(tile->textLabel->text().toStdString());
    }
    return texts;
}

TEST(TileMessage, TheTypeSetsTheIconAndTheTitleSetsTheHeight) {
    ThemedClockManager manager;
    const int mPx = manager.getmPx();
    // Types 0, 1 and 2 have their icons; 7 and -1 lie outside them and fall back to "nok". Height
    // depends on the title alone: 15 without one, 20 with one.
    const struct {
        int type;
        const char* title;
        const char* icon;
        int height; // mPx
    } cases[] = {
        {0, "", "ok", 15},       {1, "Check", "warning", 20}, {2, "", "nok", 15},
        {7, "Seven", "nok", 20}, {-1, "", "nok", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string title = c.title;
        // The cast from int lets the table pass values that the enumeration does not name.
        TileMessage tile(manager, static_cast<TileMessage::MessageType>(c.type), title, "Pin 'in' is not connected.");
        EXPECT_EQ(tile.typeIcon->getIcon(), c.icon);
        EXPECT_EQ(tile.closeButton->getIcon(), "close_sign");
        EXPECT_EQ(tile.width(), 40 * mPx);
        EXPECT_EQ(tile.height(), c.height * mPx);
        EXPECT_EQ(tile.objectName(), "TileMessage");
        // Compared as exact text, blanks included. The "#TileMessage" selector ties the rule to
        // the object name checked above, so it does not spread to child widgets.
        EXPECT_EQ(tile.styleSheet().toStdString(),
                  "#TileMessage { color: blue; background-color: #EEECF0; border-radius: " + std::to_string(2 * mPx) +
                      "px;  }");
        // The title is shown above the text only when there is one.
        EXPECT_EQ(tile.layout->indexOf(tile.titleLabel), title.empty() ? -1 : 0);
        // Without a title the text moves up to the first place.
        EXPECT_EQ(tile.layout->indexOf(tile.textLabel), title.empty() ? 0 : 1);
        EXPECT_TRUE(tile.textLabel->wordWrap());
        EXPECT_EQ(tile.titleLabel->font().pointSize(), 10);
        // The icons stand in the corners, outside the layout.
        QWidget* close = widgetOf(*tile.closeButton);
        QWidget* icon = widgetOf(*tile.typeIcon);
        EXPECT_EQ(close->parentWidget(), &tile);
        EXPECT_EQ(tile.layout->indexOf(close), -1);
        // The 5 here is in plain pixels, unlike the layout margins below, which are multiples of
        // mPx.
        EXPECT_EQ(close->pos(), QPoint(tile.width() - close->width() - 5, 5));
        EXPECT_EQ(icon->pos(), QPoint(5, (tile.height() - icon->height()) / 2));
        EXPECT_EQ(tile.layout->contentsMargins(), QMargins(5 * mPx, 2 * mPx, 4 * mPx, 2 * mPx));
    }
}

// Places the column's container in a shown window. Members are destroyed in reverse order: the
// column first, then the window with the container still in it, and the manager last, after
// everything that uses it.
class TileColumnTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(60 * manager.getmPx(), 80 * manager.getmPx());
        // Done before show(), so the container appears together with its window; a child added to
        // a visible window would have to be shown separately.
        static_cast<QWidget*>(column.getShowable())->setParent(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    int heightOf() { return static_cast<QWidget*>(column.getShowable())->height(); }

    // The tile's close control, pressed as the user does.
    void close(TileMessage* tile) {
        QWidget* control = widgetOf(*tile->closeButton);
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    }

    ThemedClockManager manager;
    QWidget window;
    TileColumn column{manager};
};

TEST_F(TileColumnTest, TheColumnIsAsHighAsItsTilesWithOneSpacingMore) {
    const int mPx = manager.getmPx();
    auto* container = static_cast<QWidget*>(column.getShowable());
    EXPECT_EQ(container->objectName(), "TileWidget");
    EXPECT_EQ(container->width(), 40 * mPx);
    // A column that has not held a tile yet measures one mPx, while one emptied by closing or
    // clearing measures 0.
    EXPECT_EQ(heightOf(), mPx);
    EXPECT_EQ(column.layout->spacing(), mPx);
    EXPECT_EQ(column.layout->contentsMargins(), QMargins(0, mPx, 0, 0));

    // Heights of the tiles added so far, in mPx, and what the column must then measure.
    const struct {
        const char* title;
        int columnHeight; // mPx
    } steps[] = {
        {"", 15 + 1},
        {"Title", 15 + 20 + 1},
        {"", 15 + 20 + 15 + 2},
        {"Another", 15 + 20 + 15 + 20 + 3},
    };
    // The part added to the tiles' own heights is 1 for one or two tiles and then grows by one per
    // tile, giving 16, 36, 52 and 73.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.columnHeight);
        column.addMessage(TileMessage::Warning, step.title, "text");
        EXPECT_EQ(heightOf(), step.columnHeight * mPx);
        EXPECT_EQ(column.tiles.back()->parentWidget(), container);
    }
}

TEST_F(TileColumnTest, ClosingATileLeavesTheOthersInOrderAndTheLastLeavesNothing) {
    const int mPx = manager.getmPx();
    column.addMessage(TileMessage::Error, "", "first");
    column.addMessage(TileMessage::Ok, "", "second");
    column.addMessage(TileMessage::Warning, "With title", "third");
    // Tracked by QPointer, because the plain pointer would dangle once the deferred delete has
    // run.
    QPointer<TileMessage> first = column.tiles.front();
    close(first);
    // Gone from the column at once, from memory on the next turn of the event loop.
    EXPECT_EQ(textsOf(column), (std::vector<std::string>{"second", "third"}));
    // Still alive, because the click that closed it was being handled by its own button; deleting
    // it there would free an object in use.
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(column.layout->indexOf(first), -1);
    EXPECT_EQ(heightOf(), (15 + 20 + 1) * mPx);
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    // The second tile has moved up into the first layout position.
    EXPECT_EQ(column.layout->indexOf(column.tiles.front()), 0);

    close(column.tiles.back());
    EXPECT_EQ(textsOf(column), (std::vector<std::string>{"second"}));
    EXPECT_EQ(heightOf(), (15 + 1) * mPx);
    close(column.tiles.front());
    EXPECT_TRUE(column.tiles.empty());
    EXPECT_EQ(heightOf(), 0);
    runDeferredDeletes();
    EXPECT_EQ(column.layout->count(), 0);
}

TEST_F(TileColumnTest, ATileSurvivesRepeatedPressesOnItsOwnCloseControl) {
    column.addMessage(TileMessage::Error, "", "one");
    column.addMessage(TileMessage::Error, "", "two");
    TileMessage* tile = column.tiles.front();
    QWidget* control = widgetOf(*tile->closeButton);
    // A double click sends two presses; the second lands on a tile that is already closing.
    QTest::mousePress(control, Qt::LeftButton);
    QTest::mouseDClick(control, Qt::LeftButton);
    tile->closeButton->leftPressCallback(); // as a press still queued for the hidden control would
    QTest::mouseRelease(control, Qt::LeftButton);
    EXPECT_EQ(textsOf(column), (std::vector<std::string>{"two"}));
    // One tile of 15 plus 1: the repeated presses took a single tile out of the height.
    EXPECT_EQ(heightOf(), 16 * manager.getmPx());
    runDeferredDeletes();
    ASSERT_EQ(column.tiles.size(), 1u);
    close(column.tiles.front());
    EXPECT_TRUE(column.tiles.empty());
}

// Round 0 clears the column from outside, round 1 from within the click of a tile that is itself
// being removed. Both must end in the same state and leave the column usable.
TEST_F(TileColumnTest, AllTilesGoAtOnceEvenFromInsideATilesOwnClick) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        column.addMessage(TileMessage::Error, "", "a");
        column.addMessage(TileMessage::Warning, "T", "b");
        column.addMessage(TileMessage::Ok, "", "c");
        // Copied before clearing, since the column's own list is empty afterwards and could not
        // tell whether the tiles were deleted.
        std::vector<QPointer<TileMessage>> tiles(column.tiles.begin(), column.tiles.end());
        if (round == 0) {
            column.removeAllMessages();
        } else {
            // A close control that clears the whole column, as a new round of findings would.
            column.tiles.back()->closeCallback = [this] { column.removeAllMessages(); };
            close(column.tiles.back());
        }
        EXPECT_TRUE(column.tiles.empty());
        EXPECT_EQ(column.layout->count(), 0);
        EXPECT_EQ(heightOf(), 0);
        for (const auto& tile : tiles) {
            ASSERT_TRUE(tile);
            EXPECT_FALSE(tile->isVisible());
        }
        runDeferredDeletes();
        for (const auto& tile : tiles) {
            EXPECT_TRUE(tile.isNull());
        }
        // The column goes on working.
        column.addMessage(TileMessage::Ok, "", "after");
        EXPECT_EQ(heightOf(), 16 * manager.getmPx());
        column.removeAllMessages();
        runDeferredDeletes();
    }
    column.removeAllMessages(); // on an empty column
    EXPECT_EQ(heightOf(), 0);
}

TEST(TileColumnLifetime, TilesThatOutliveTheirColumnCloseWithoutReachingIt) {
    ThemedClockManager manager;
    QWidget window;
    QPointer<QWidget> container;
    QPointer<TileMessage> tile;
    {
        TileColumn column(manager);
        container = static_cast<QWidget*>(column.getShowable());
        // With a parent, the container belongs to the window and stays when the column is
        // destroyed at the end of this block.
        container->setParent(&window);
        column.addMessage(TileMessage::Error, "", "left behind");
        tile = column.tiles.front();
    }
    // The tab's canvas still shows the container; pressing close reaches no column.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(tile);
    QWidget* control = widgetOf(*tile->closeButton);
    // The column is already gone, so a callback that still reached for it would touch freed
    // memory.
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_TRUE(container);
    // A column whose container was never placed takes it along.
    QPointer<QWidget> loose;
    {
        TileColumn column(manager);
        loose = static_cast<QWidget*>(column.getShowable());
        column.addMessage(TileMessage::Ok, "", "x");
    }
    // Nothing else owned this container, so the column's destructor had to delete it.
    EXPECT_TRUE(loose.isNull());
}

} // namespace
