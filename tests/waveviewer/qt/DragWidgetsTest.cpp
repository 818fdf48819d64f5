#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "MouseInput.h"
#include "waveviewer/qt/drag/QtDragBar.h"
#include "waveviewer/qt/drag/QtDraggableWidget.h"

namespace {

using namespace mouse_input;

// What a grabbed widget published, in order, with the cursor shape it showed at each event.
struct Gestures {
    explicit Gestures(QtDraggableWidget& widget) {
        const auto note = [this, &widget](const char* name) {
            events.emplace_back(name);
            cursors.push_back(widget.cursor().shape());
        };
        widget.Subject<QtDraggableWidgetPressEvent>::addCallback([note](const auto&) { note("press"); });
        widget.Subject<QtDraggableWidgetMoveEvent>::addCallback([note](const auto&) { note("move"); });
        widget.Subject<QtDraggableWidgetRightPressEvent>::addCallback([note](const auto&) { note("right"); });
        widget.Subject<QtDraggableWidgetReleaseEvent>::addCallback([note](const auto&) { note("release"); });
    }
    std::vector<std::string> events;
    std::vector<Qt::CursorShape> cursors;
};

// Counts the mouse events that reach the parent.
class Parent : public QWidget {
public:
    int reached = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++reached; }
    void mouseReleaseEvent(QMouseEvent*) override { ++reached; }
    void mouseMoveEvent(QMouseEvent*) override { ++reached; }
};

} // namespace

TEST(QtDraggableWidget, ADragPublishesPressMovesAndReleaseWithTheHandClosedMeanwhile) {
    Parent parent;
    auto* widget = new QtDraggableWidget(&parent);
    Gestures seen(*widget);
    EXPECT_EQ(widget->cursor().shape(), Qt::OpenHandCursor);

    press(widget);
    EXPECT_TRUE(widget->pressed);
    for (int i = 0; i < 3; ++i) {
        move(widget, Qt::LeftButton, QPointF(1 + i, 5));
    }
    release(widget);

    EXPECT_EQ(seen.events, (std::vector<std::string>{"press", "move", "move", "move", "release"}));
    EXPECT_EQ(seen.cursors,
              (std::vector<Qt::CursorShape>{Qt::ClosedHandCursor, Qt::ClosedHandCursor, Qt::ClosedHandCursor,
                                            Qt::ClosedHandCursor, Qt::OpenHandCursor}));
    EXPECT_FALSE(widget->pressed);
    EXPECT_EQ(widget->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(parent.reached, 0) << "the widget keeps its mouse events";
}

TEST(QtDraggableWidget, OnlyALeftPressStartsAHoldAndOnlyItsReleaseEndsIt) {
    QtDraggableWidget widget;
    Gestures seen(widget);

    // Without a press, moves and a release publish nothing.
    move(&widget, Qt::LeftButton);
    release(&widget);
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(widget.cursor().shape(), Qt::OpenHandCursor);

    // A right press and its release: the right-press event alone, no hold.
    press(&widget, Qt::RightButton);
    move(&widget, Qt::RightButton);
    release(&widget, Qt::RightButton);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"right"}));
    EXPECT_FALSE(widget.pressed);

    // A right press while the left button holds: reported, and the hold goes on.
    seen.events.clear();
    press(&widget);
    press(&widget, Qt::RightButton, Qt::LeftButton);
    release(&widget, Qt::RightButton, Qt::LeftButton);
    move(&widget, Qt::LeftButton);
    EXPECT_TRUE(widget.pressed);
    EXPECT_EQ(widget.cursor().shape(), Qt::ClosedHandCursor);
    // A move without the left button held is no drag; a middle press changes nothing.
    move(&widget, Qt::NoButton);
    press(&widget, Qt::MiddleButton, Qt::LeftButton);
    release(&widget, Qt::MiddleButton, Qt::LeftButton);
    release(&widget);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"press", "right", "move", "release"}));
}

TEST(QtDraggableWidget, AHoldWhoseReleaseWasLostEndsAtTheNextLeftRelease) {
    QtDraggableWidget widget;
    Gestures seen(widget);
    press(&widget);
    // The release went elsewhere: the next drag still counts, and the next release ends the hold.
    move(&widget, Qt::LeftButton);
    press(&widget);
    release(&widget);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"press", "move", "press", "release"}));
    EXPECT_FALSE(widget.pressed);
}

// The toolkit's delivery hands widgets whole global pixels; the bar's handlers are called directly here to show how
// it treats the fractions that a scaled screen can give.
class OpenDragBar : public QtDragBar {
public:
    using QtDragBar::QtDragBar;
    void at(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, double y) {
        QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), QPointF(30, y), button, held, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress) {
            mousePressEvent(&event);
        } else if (type == QEvent::MouseButtonRelease) {
            mouseReleaseEvent(&event);
        } else {
            mouseMoveEvent(&event);
        }
    }
};

TEST(QtDragBar, ReportsEachVerticalMoveSinceThePreviousCutTowardZeroWithoutCarryingTheFraction) {
    OpenDragBar bar(nullptr);
    EXPECT_EQ(bar.cursor().shape(), Qt::SplitVCursor);
    std::vector<int> deltas;

    // Moves without a callback are not reported but still set the reference.
    bar.at(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 90.0);
    bar.at(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 100.0);
    EXPECT_EQ(bar.lastPosition, QPointF(30, 100));
    bar.dragCallback = [&deltas](int dy) { deltas.push_back(dy); };

    const struct {
        double y;
        int dy;
    } moves[] = {{103.7, 3}, {104.2, 0}, {104.2, 0}, {101.6, -2}, {101.0, 0}, {160.0, 59}, {40.5, -119}};
    std::vector<int> expected;
    for (const auto& step : moves) {
        bar.at(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, step.y);
        expected.push_back(step.dy);
    }
    EXPECT_EQ(deltas, expected);
}

TEST(QtDragBar, ReportsOnlyWhileTheLeftButtonThatWentDownOnItIsHeld) {
    Parent parent;
    auto* bar = new QtDragBar(&parent);
    std::vector<int> deltas;
    bar->dragCallback = [&deltas](int dy) { deltas.push_back(dy); };

    move(bar, Qt::LeftButton, QPointF(5, 50)); // not pressed on the bar
    press(bar, Qt::RightButton, {}, QPointF(5, 50));
    move(bar, Qt::RightButton, QPointF(5, 60));
    EXPECT_TRUE(deltas.empty());

    press(bar, Qt::LeftButton, {}, QPointF(5, 60));
    move(bar, Qt::LeftButton, QPointF(5, 67));
    move(bar, Qt::LeftButton, QPointF(400, 67)); // sideways: a delta of 0
    move(bar, Qt::NoButton, QPointF(5, 90));     // the button came up elsewhere
    release(bar, Qt::RightButton, Qt::LeftButton);
    EXPECT_TRUE(bar->pressed) << "only the left release ends the drag";
    move(bar, Qt::LeftButton, QPointF(5, 61));
    release(bar, Qt::LeftButton, {}, QPointF(5, 61));
    EXPECT_FALSE(bar->pressed);
    move(bar, Qt::LeftButton, QPointF(5, 200));

    EXPECT_EQ(deltas, (std::vector<int>{7, 0, -6}));
    EXPECT_EQ(parent.reached, 0) << "the bar keeps its mouse events";
}
