/*
 * Drives the frame-based board and the child widgets above its canvas, namely resize markers,
 * frames and the rubber-band label, with window input at 8 pixels per design unit. Markers and
 * canvas publish into one board recorder, so an unwanted event from either side shows up in its
 * list, while a placed frame reports to a recorder of its own. Since the layers share one origin,
 * window points serve directly as canvas pixels. Canvas positions are published in pixels and
 * marker positions in the marker's own coordinates; showing markers, drawing the band and reading
 * the cursor use design units.
 */
#include "editor/qt/DesignBoardFrame.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

#include "editor/qt/BoardTestSupport.h"
#include "editor/qt/DashboardParts.h"
#include "editor/qt/FrameWidgetBoundary.h"
#include "widgets/qt/assets/QtAssetManager.h"

namespace {

using board_test::BoardRecorder;
using board_test::WidgetRecorder;
using board_test::WindowInput;
using Type = BoardEventType;

constexpr double kFramemPx = 8.0;
const QColor kFrameBackground("#f0f0f0");
const QColor kHighlight("#3080ff");

// Keeps the order of the remaining events. It is needed because a frame also publishes Move, so
// exact press and release sequences could not be compared otherwise.
std::vector<WidgetEvent> withoutMoves(const std::vector<WidgetEvent>& events) {
    std::vector<WidgetEvent> result;
    for (WidgetEvent event : events) {
        if (event != WidgetEvent::Move) {
            result.push_back(event);
        }
    }
    return result;
}

// The board is declared last and so destroyed first, before the recorder and the manager it was
// given.
class DesignBoardFrameTest : public testing::Test {
protected:
    void SetUp() override {
        // name() yields the "#rrggbb" text of the constant, so the loaded theme colour and the
        // colour expected in the screenshots cannot drift apart.
        manager.loadColor("background", kFrameBackground.name().toStdString());
        manager.loadColor("highlight_background", kHighlight.name().toStdString());
        board = std::make_unique<DesignBoardFrame>(manager, kFramemPx);
        ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*board, QSize(800, 600)));
        board->setController(&events);
        // The canvas, the scroll area and the board share one origin, so window points are canvas points.
        ASSERT_EQ(board->getCanvas()->mapTo(board.get(), QPoint(0, 0)), QPoint(0, 0));
        ASSERT_EQ(board->getScrollArea()->mapTo(board.get(), QPoint(0, 0)), QPoint(0, 0));
    }

    // Finds a marker by the event type it reports. Callers use the result without a check, so the
    // id must be one of the marker types and not, say, MarkerPress.
    ResizeMarker* marker(Type id) const {
        for (ResizeMarker* candidate : board->getResizeMarkers()) {
            if (candidate->getId() == id) {
                return candidate;
            }
        }
        return nullptr;
    }

    QtAssetManager manager;
    BoardRecorder events;
    std::unique_ptr<DesignBoardFrame> board;
};

// Positions are raw canvas pixels: (300, 200) is published as it is and not as (37.5, 25) design
// units. The middle button publishes nothing here.
TEST_F(DesignBoardFrameTest, CanvasPublishesLeftAndRightButtonsAndMovesAtItsOwnPixels) {
    struct Case {
        Qt::MouseButton button;
        std::vector<Type> published;
    };
    WindowInput input(board.get());
    const QPoint at(300, 200);
    input.move(at);
    // Guards back() below, which is undefined on an empty list.
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), (BoardEvent{Type::Move, {300, 200}, 0}));
    for (const Case& c : std::vector<Case>{{Qt::LeftButton, {Type::LeftPress, Type::LeftRelease}},
                                           {Qt::RightButton, {Type::RightPress, Type::RightRelease}},
                                           {Qt::MiddleButton, {}}}) {
        SCOPED_TRACE(c.button);
        events.events.clear();
        input.click(at, c.button);
        EXPECT_EQ(events.typesWithoutMoves(), c.published);
        for (const BoardEvent& event : events.events) {
            EXPECT_EQ(event.position, (Position<double>{300, 200}));
        }
    }
}

TEST_F(DesignBoardFrameTest, TheWheelNeitherPublishesNorScrolls) {
    board->resize(400, 300); // the canvas keeps its 800 by 600, so there is room to scroll
    // Lets the event loop handle the resize before the scroll bar is read.
    QTest::qWait(0);
    QScrollBar* vertical = board->getScrollArea()->verticalScrollBar();
    // Without room to scroll the value would stay 0 anyway and the check at the end would prove
    // nothing.
    ASSERT_GT(vertical->maximum(), 0);
    // The turns add up to 360 downward, so if they scrolled at all the bar would not end at 0
    // again.
    for (int delta : {-120, -360, 120}) {
        board_test::wheel(board->getCanvas(), QPoint(100, 100), QPoint(0, delta));
    }
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_TRUE(events.events.empty());
}

TEST_F(DesignBoardFrameTest, MarkersSitOnTheBoxCornersAndEdgeMiddles) {
    for (ResizeMarker* candidate : board->getResizeMarkers()) {
        EXPECT_FALSE(candidate->isVisible());
    }
    board->showResizeMarkers({10, 10}, 4, 2); // 64..96 by 72..88 pixels
    struct Case {
        Type id;
        QPoint corner;
    };
    // The centre (10, 10) is pixel (80, 80), and 4 by 2 units are 32 by 16 pixels around it. Each
    // marker is 8 pixels wide and centred on its point, so its corner lies 4 less on both axes:
    // top left is 64 - 4 = 60 and 72 - 4 = 68.
    const std::vector<Case> cases = {
        {Type::MarkerTopLeft, {60, 68}}, {Type::MarkerTop, {76, 68}},         {Type::MarkerTopRight, {92, 68}},
        {Type::MarkerLeft, {60, 76}},    {Type::MarkerRight, {92, 76}},       {Type::MarkerBottomLeft, {60, 84}},
        {Type::MarkerBottom, {76, 84}},  {Type::MarkerBottomRight, {92, 84}},
    };
    // The markers are compared by index, so this table must follow the order of getResizeMarkers.
    // The size is asserted first to keep the loop in range.
    ASSERT_EQ(board->getResizeMarkers().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].id));
        ResizeMarker* m = board->getResizeMarkers()[i];
        EXPECT_EQ(m->getId(), cases[i].id);
        EXPECT_EQ(m->pos(), cases[i].corner);
        EXPECT_EQ(m->size(), QSize(8, 8));
        EXPECT_TRUE(m->isVisible());
        EXPECT_EQ(m->parentWidget(), board->getScrollArea());
        EXPECT_EQ(m->cursor().shape(), Qt::SizeAllCursor);
    }
    // Shown on screen in the highlight colour.
    const QImage shot = board->grab().toImage();
    // The middle of the top-left marker, which starts at (60, 68). The next pixel is the middle of
    // the box, which stays uncovered.
    EXPECT_EQ(shot.pixelColor(64, 72), kHighlight);
    EXPECT_EQ(shot.pixelColor(80, 80), kFrameBackground);

    board->showResizeMarkers({2.5, 1}, 3, 1); // truncated toward zero: 20 +- 12 minus 4, 8 +- 4 minus 4
    EXPECT_EQ(marker(Type::MarkerTopLeft)->pos(), QPoint(4, 0));
    EXPECT_EQ(marker(Type::MarkerBottomRight)->pos(), QPoint(28, 8));
    board->hideResizeMarkers();
    for (ResizeMarker* candidate : board->getResizeMarkers()) {
        EXPECT_FALSE(candidate->isVisible());
    }
}

// A move is published with the marker's own id as its type, while press and release use the shared
// types MarkerPress and MarkerRelease, which do not tell the markers apart.
TEST_F(DesignBoardFrameTest, AMarkerReportsItsIdOnEveryMoveAndPressAndReleaseOfAnyButton) {
    board->showResizeMarkers({20, 20}, 10, 6);
    WindowInput input(board.get());
    for (ResizeMarker* m : board->getResizeMarkers()) {
        SCOPED_TRACE(static_cast<int>(m->getId()));
        // QRect's centre rounds down for an even size: in an 8 pixel marker it is (3, 3), so one
        // more gives (4, 4).
        const QPoint centre = m->geometry().center() + QPoint(1, 1); // (4, 4) in the marker
        // Moves off the marker first, so the next move enters it afresh and its single event can
        // be checked.
        input.move(QPoint(300, 300));
        events.events.clear();
        input.move(centre);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0], (BoardEvent{m->getId(), {4, 4}, 0}));
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            events.events.clear();
            input.click(centre, button);
            // Unfiltered types: the pointer is already in place, so the click must not add a move
            // report.
            EXPECT_EQ(events.types(), (std::vector<Type>{Type::MarkerPress, Type::MarkerRelease}));
        }
    }
}

// Qt keeps sending the mouse to the widget that was pressed until the release. Already the first
// move, 10 pixels right and 6 down, is outside the 8 pixel marker, yet it carries the marker's id
// and no canvas event appears.
TEST_F(DesignBoardFrameTest, AResizeDragKeepsReportingTheMarkerPastItsEdgeAndNeverReachesTheCanvas) {
    board->showResizeMarkers({20, 20}, 10, 6);
    ResizeMarker* corner = marker(Type::MarkerBottomRight);
    const QPoint start = corner->geometry().center();
    WindowInput input(board.get());
    input.move(start);
    events.events.clear();
    input.press(start);
    input.move(start + QPoint(10, 6));
    input.move(start + QPoint(40, 25));
    input.release(start + QPoint(40, 25));
    EXPECT_EQ(events.types(), (std::vector<Type>{Type::MarkerPress, Type::MarkerBottomRight, Type::MarkerBottomRight,
                                                 Type::MarkerRelease}));
    // Positions stay local to the marker.
    EXPECT_EQ(events.events[2].position, (Position<double>{3 + 40, 3 + 25}));
}

TEST_F(DesignBoardFrameTest, AFrameReportsHoverAndADoubleClickAsPressReleaseDoubleClickRelease) {
    // The scroll area is the parent and deletes the frame, so the test does not.
    auto* frame = new FrameWidgetBoundary(board->getScrollArea());
    // Without tracking Qt delivers moves only while a button is held, and the hover moves below
    // would be missing.
    frame->setMouseTracking(true);
    frame->setGeometry(200, 150, 120, 80);
    // A child added to a parent that is already visible stays hidden until it is shown.
    frame->show();
    WidgetRecorder<FrameWidgetBoundary*> recorder;
    frame->setController(&recorder);
    WindowInput input(board.get());
    const QPoint inside(250, 180);
    input.move(QPoint(100, 100));
    events.events.clear();

    input.move(inside);
    input.move(inside + QPoint(3, 0));
    // Entering counts twice, as HoverEnter and as a Move at the same point; the second Move comes
    // from the step of 3 pixels.
    EXPECT_EQ(recorder.events,
              (std::vector<WidgetEvent>{WidgetEvent::HoverEnter, WidgetEvent::Move, WidgetEvent::Move}));
    struct Case {
        Qt::MouseButton button;
        std::vector<WidgetEvent> expected;
    };
    // The single press and the releases of the middle button are ignored, but its double click is
    // reported like that of the other buttons, so DoubleClick alone does not tell the button.
    const std::vector<Case> cases = {
        {Qt::LeftButton,
         {WidgetEvent::LeftPress, WidgetEvent::LeftRelease, WidgetEvent::DoubleClick, WidgetEvent::LeftRelease}},
        {Qt::RightButton,
         {WidgetEvent::RightPress, WidgetEvent::RightRelease, WidgetEvent::DoubleClick, WidgetEvent::RightRelease}},
        {Qt::MiddleButton, {WidgetEvent::DoubleClick}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        recorder.events.clear();
        input.doubleClick(inside, c.button);
        EXPECT_EQ(withoutMoves(recorder.events), c.expected);
    }
    recorder.events.clear();
    input.click(inside);
    EXPECT_EQ(recorder.events, (std::vector<WidgetEvent>{WidgetEvent::LeftPress, WidgetEvent::LeftRelease}));
    // The sources are not cleared in this test, so this covers everything the frame has reported
    // so far.
    for (FrameWidgetBoundary* source : recorder.sources) {
        EXPECT_EQ(source, frame);
    }
    recorder.events.clear();
    input.move(QPoint(100, 100));
    EXPECT_EQ(recorder.events, (std::vector<WidgetEvent>{WidgetEvent::HoverLeave}));
    // The frame lies above the canvas: none of its presses reached the board.
    EXPECT_EQ(events.typesWithoutMoves(), std::vector<Type>{});
}

TEST_F(DesignBoardFrameTest, TheRubberBandIsOneBorderedLabelMovedByLaterCallsAndRemovedOnce) {
    // Counts the labels directly under the scroll area, so a band left behind or created twice is
    // noticed even though getRubberBand returns a single pointer.
    auto labels = [this] { return board->getScrollArea()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(); };
    board->clearRectangle(); // none yet: nothing happens
    board->drawRectangle({1, 2}, {3.5, 1});
    QLabel* band = board->getRubberBand();
    ASSERT_NE(band, nullptr);
    // (1, 2) and (3.5, 1) are pixels (8, 16) and (28, 8). QRect built from two points includes
    // both, so the label is 21 by 9 pixels.
    EXPECT_EQ(band->geometry(), QRect(QPoint(8, 8), QPoint(28, 16)));
    board->drawRectangle({4.9, 4}, {2, 1}); // corners in any order, truncated to pixels
    EXPECT_EQ(board->getRubberBand(), band);
    EXPECT_EQ(labels(), 1);
    // 4.9 units are 39.2 pixels, cut to 39. The second call changes the geometry of the same
    // label.
    EXPECT_EQ(band->geometry(), QRect(QPoint(16, 8), QPoint(39, 32)));
    EXPECT_TRUE(band->isVisible());
    EXPECT_TRUE(band->text().isEmpty());

    const QImage shot = board->grab().toImage();
    EXPECT_EQ(shot.pixelColor(16, 20), kHighlight); // the border, 2 pixels wide
    EXPECT_EQ(shot.pixelColor(17, 20), kHighlight);
    // About the middle of the label, which spans x from 16 to 39 and y from 8 to 32.
    EXPECT_EQ(shot.pixelColor(27, 20), kFrameBackground); // see-through inside

    board->clearRectangle();
    EXPECT_EQ(board->getRubberBand(), nullptr);
    EXPECT_EQ(labels(), 0);
    board->clearRectangle();
    board->drawRectangle({0, 0}, {1, 1});
    EXPECT_EQ(labels(), 1);
}

TEST_F(DesignBoardFrameTest, NeverZoomsMeasuresTheCanvasAndReadsTheCursorInDesignUnits) {
    // The requested zoom of 3.0 has no effect: this board stays at 1.
    board->centerAt(50, 50, 3.0);
    EXPECT_EQ(board->getZoom(), 1.0);
    EXPECT_EQ(board->getDimensions(), (BoardDimensions{800 / kFramemPx, 600 / kFramemPx}));
    EXPECT_EQ(board->getShowable(), static_cast<void*>(static_cast<QWidget*>(board.get())));

    const QPoint at(240, 164);
    ASSERT_TRUE(board_test::pointerTo(board->getCanvas()->mapToGlobal(at)));
    // 240 / 8 = 30 and 164 / 8 = 20.5; the half unit shows that the division is not cut to whole
    // units.
    EXPECT_EQ(board->getCursorPosition(), (Position<double>{30.0, 20.5}));

    board->setPlaceCursor();
    EXPECT_EQ(board->getCanvas()->cursor().shape(), Qt::CrossCursor);
    board->setNormalCursor();
    EXPECT_EQ(board->getCanvas()->cursor().shape(), Qt::ArrowCursor);
    // The canvas shows the theme's background.
    EXPECT_EQ(board->grab().toImage().pixelColor(400, 300), kFrameBackground);
}

} // namespace
