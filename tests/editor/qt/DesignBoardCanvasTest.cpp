/*
 * Sends mouse and wheel input to a shown 800 by 600 canvas and compares what it publishes, draws
 * and measures with expected values. Fixture tests start centred on the design point (10, 5) at
 * zoom 1, with a recorder attached as the board's controller; items placed in the scene get
 * recorders of their own, so a test can tell which side saw an event. Recorders accumulate, so
 * they are cleared just before the input under check. Published positions are scene pixels, ten to
 * a design unit, while centring and rubber-band calls take design units. The last test paints a
 * WidgetBoundary in a bare scene without the fixture.
 */
#include "editor/qt/DesignBoardCanvas.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "editor/qt/BoardTestSupport.h"
#include "editor/qt/CustomGraphicsView.h"
#include "editor/qt/InteractiveItems.h"
#include "editor/qt/WidgetBoundary.h"
#include "widgets/qt/assets/QtAssetManager.h"

namespace {

using board_test::BoardRecorder;
using board_test::WidgetRecorder;
using board_test::WindowInput;
using Type = BoardEventType;

// Scene pixels per design unit, handed to the canvas on construction. The design point (10, 5)
// therefore lies at scene point (100, 50).
constexpr double kmPx = 10.0;
const QPoint kCentre(400, 300);    // the viewport's centre, where the design point (10, 5) is shown
const QPoint kBackground(120, 90); // nothing is placed here

// Members are destroyed in reverse order, so the canvas goes first, while the asset manager and
// the recorder it was given still exist. Keep canvas declared last.
class DesignBoardCanvasTest : public testing::Test {
protected:
    // The colours are loaded before the canvas is built from the manager. The recorder is attached
    // after the window is shown, so events caused by showing it and parking the pointer are not
    // recorded. The wrapper around the helper is needed because a fatal failure inside a called
    // function ends only that function.
    void SetUp() override {
        manager.loadColor("circuit_background", "#fdfdfd");
        manager.loadColor("circuit_highlight", "#ff8000");
        canvas = std::make_unique<DesignBoardCanvas>(manager, kmPx);
        ASSERT_NO_FATAL_FAILURE(board_test::showWithPointerParked(*canvas, QSize(800, 600)));
        canvas->setController(&board);
        canvas->centerAt(10.0, 5.0, 1.0);
        // kCentre is the middle only if the viewport fills the whole window, with no frame or
        // scroll bar taking pixels. It also lets tests use window points and viewport points
        // interchangeably.
        ASSERT_EQ(viewport()->size(), QSize(800, 600));
    }

    QWidget* viewport() const { return canvas->getView()->viewport(); }
    QPointF sceneAt(QPoint viewportPoint) const { return canvas->getView()->mapToScene(viewportPoint); }

    // A circuit widget's hit area of 4 by 4 design units at the design point (x, y).
    WidgetBoundary* placeWidget(double x, double y, WidgetRecorder<WidgetBoundary*>& recorder) {
        // The scene owns the item once it is added, so no test deletes it. The recorder is passed
        // by address and stays the caller's, so it must be alive whenever input reaches the
        // widget.
        auto* boundary = new WidgetBoundary();
        // One unit of the item's own coordinates becomes 40 scene pixels, which is 4 design units.
        // The position below is in scene pixels and is not affected by this scale.
        boundary->setScale(4 * kmPx);
        boundary->setPos(x * kmPx, y * kmPx);
        // A pen's width would be scaled by 40 too, so an outline one unit wide would cover 40
        // scene pixels and blur where the widget ends.
        boundary->setPen(Qt::NoPen);
        boundary->setController(&recorder);
        canvas->getScene()->addItem(boundary);
        return boundary;
    }

    QtAssetManager manager;
    BoardRecorder board;
    std::unique_ptr<DesignBoardCanvas> canvas;
};

TEST_F(DesignBoardCanvasTest, BackgroundButtonsPublishPressesAndReleasesAtTheScenePoint) {
    struct Case {
        Qt::MouseButton button;
        std::vector<Type> published;
    };
    const std::vector<Case> cases = {
        {Qt::LeftButton, {Type::LeftPress, Type::LeftRelease}},
        {Qt::RightButton, {Type::RightPress, Type::RightRelease}},
        {Qt::MiddleButton, {Type::RightPress}}, // any other button presses as the right one, and releases silently
    };
    WindowInput input(canvas.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        board.events.clear();
        input.click(kBackground, c.button);
        // Moves are filtered out here, but the loop below runs over the unfiltered list, so a move
        // recorded during the click must carry the same scene point and a zero value.
        EXPECT_EQ(board.typesWithoutMoves(), c.published);
        const QPointF expected = sceneAt(kBackground);
        for (const BoardEvent& event : board.events) {
            EXPECT_EQ(event.position.x, expected.x());
            EXPECT_EQ(event.position.y, expected.y());
            EXPECT_EQ(event.value, 0.0);
        }
    }
    // Scene pixels are design units times mPx: the centre shows (10, 5).
    const QPointF centre = sceneAt(kCentre);
    // A view scrolls by whole pixels, and at zoom 1 a view pixel is one scene pixel, hence the
    // tolerance of 1.
    EXPECT_NEAR(centre.x(), 100.0, 1.0);
    EXPECT_NEAR(centre.y(), 50.0, 1.0);
}

// The widget keeps the press from the board, while a left or right release reaches both. The
// middle button shows that the press really is taken: on the background it would have published
// RightPress, here the board gets nothing.
TEST_F(DesignBoardCanvasTest, APressOnAWidgetGoesToTheWidgetAndItsReleaseAlsoToTheBoard) {
    WidgetRecorder<WidgetBoundary*> widget;
    WidgetBoundary* boundary = placeWidget(10, 5, widget);
    struct Case {
        Qt::MouseButton button;
        std::vector<WidgetEvent> widgetEvents;
        std::vector<Type> boardEvents;
    };
    const std::vector<Case> cases = {
        {Qt::LeftButton, {WidgetEvent::LeftPress, WidgetEvent::LeftRelease}, {Type::LeftRelease}},
        {Qt::RightButton, {WidgetEvent::RightPress, WidgetEvent::RightRelease}, {Type::RightRelease}},
        {Qt::MiddleButton, {}, {}}, // taken by the widget, published by nobody
    };
    WindowInput input(canvas.get());
    input.move(kBackground);
    input.move(kCentre); // entering the widget is not part of what is checked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        widget.events.clear();
        widget.sources.clear();
        board.events.clear();
        input.click(kCentre, c.button);
        EXPECT_EQ(widget.events, c.widgetEvents);
        EXPECT_EQ(board.typesWithoutMoves(), c.boardEvents);
        for (WidgetBoundary* source : widget.sources) {
            EXPECT_EQ(source, boundary);
        }
    }
}

// Qt delivers the second press of a double click as a double-click event in place of a press, so
// the widget sees four events and not five. DoubleClick is the same for both buttons; the button
// shows in the press and the releases around it.
TEST_F(DesignBoardCanvasTest, ADoubleClickOnAWidgetIsPressReleaseDoubleClickRelease) {
    WidgetRecorder<WidgetBoundary*> widget;
    placeWidget(10, 5, widget);
    struct Case {
        Qt::MouseButton button;
        std::vector<WidgetEvent> expected;
    };
    const std::vector<Case> cases = {
        {Qt::LeftButton,
         {WidgetEvent::LeftPress, WidgetEvent::LeftRelease, WidgetEvent::DoubleClick, WidgetEvent::LeftRelease}},
        {Qt::RightButton,
         {WidgetEvent::RightPress, WidgetEvent::RightRelease, WidgetEvent::DoubleClick, WidgetEvent::RightRelease}},
    };
    WindowInput input(canvas.get());
    input.move(kBackground);
    input.move(kCentre); // entering the widget is not part of what is checked
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        widget.events.clear();
        input.doubleClick(kCentre, c.button);
        EXPECT_EQ(widget.events, c.expected);
        // The next single click is an ordinary press again.
        widget.events.clear();
        input.click(kCentre, c.button);
        ASSERT_EQ(widget.events.size(), 2u);
        // The first recorded event of each case is that button's press, so this fails if the click
        // after a double click were still taken as part of it.
        EXPECT_EQ(widget.events[0], c.expected[0]);
    }
}

// The move to 5 pixels off the centre stays inside the widget, so it adds no widget event, yet the
// board gets all three moves, including the two made over the widget.
TEST_F(DesignBoardCanvasTest, HoveringAWidgetEntersAndLeavesItWhileTheBoardSeesEveryMove) {
    WidgetRecorder<WidgetBoundary*> widget;
    placeWidget(10, 5, widget);
    WindowInput input(canvas.get());
    input.move(kBackground);
    board.events.clear();
    input.move(kCentre);
    input.move(kCentre + QPoint(5, 5));
    input.move(kBackground);
    EXPECT_EQ(widget.events, (std::vector<WidgetEvent>{WidgetEvent::HoverEnter, WidgetEvent::HoverLeave}));
    EXPECT_EQ(board.types(), (std::vector<Type>{Type::Move, Type::Move, Type::Move}));
    const QPointF last = sceneAt(kBackground);
    EXPECT_EQ(board.events.back().position.x, last.x());
    EXPECT_EQ(board.events.back().position.y, last.y());
}

// Both markers are 20 pixels wide around their position and both have a controller, so the
// difference in what they publish comes from the item types and not from how they are set up.
TEST_F(DesignBoardCanvasTest, NodeMarkersPublishOnlyFromTheHintCircle) {
    WidgetRecorder<InteractiveEllipse*> circleEvents;
    WidgetRecorder<InteractiveRect*> squareEvents;
    auto* circle = new InteractiveEllipse(-10, -10, 20, 20);
    circle->setPos(100, 50); // under kCentre
    circle->setController(&circleEvents);
    auto* square = new InteractiveRect(-10, -10, 20, 20);
    // Item positions are scene pixels, so the viewport point has to be mapped first; the square
    // then lies exactly under kBackground.
    square->setPos(sceneAt(kBackground));
    square->setController(&squareEvents);
    canvas->getScene()->addItem(circle);
    canvas->getScene()->addItem(square);
    WindowInput input(canvas.get());

    struct Case {
        Qt::MouseButton button;
        std::vector<WidgetEvent> circle;
    };
    for (const Case& c : std::vector<Case>{{Qt::LeftButton, {WidgetEvent::LeftPress, WidgetEvent::LeftRelease}},
                                           {Qt::RightButton, {WidgetEvent::RightPress, WidgetEvent::RightRelease}},
                                           {Qt::MiddleButton, {}}}) {
        SCOPED_TRACE(c.button);
        circleEvents.events.clear();
        input.click(kCentre, c.button);
        EXPECT_EQ(circleEvents.events, c.circle);
    }

    // The circle grabs the mouse: its release comes back to it wherever the cursor went.
    circleEvents.events.clear();
    board.events.clear();
    input.press(kCentre);
    // The circle's radius is 10 pixels, so this is far outside it. Without the mouse grab the
    // release would go to whatever lies under the new point and the circle would miss it.
    input.move(kCentre + QPoint(200, 150));
    input.release(kCentre + QPoint(200, 150));
    EXPECT_EQ(circleEvents.events, (std::vector<WidgetEvent>{WidgetEvent::LeftPress, WidgetEvent::LeftRelease}));
    EXPECT_EQ(board.typesWithoutMoves(), (std::vector<Type>{Type::LeftRelease}));

    // The pin square publishes nothing and leaves the press to the board.
    board.events.clear();
    input.click(kBackground);
    EXPECT_TRUE(squareEvents.events.empty());
    EXPECT_EQ(board.typesWithoutMoves(), (std::vector<Type>{Type::LeftPress, Type::LeftRelease}));
}

// Each entry of the walk is one wheel turn and the step count expected after it, starting from 0
// steps at zoom 1. The entries depend on the ones before them, so they cannot be reordered or
// dropped singly.
TEST_F(DesignBoardCanvasTest, WheelStepsOfOnePointThreeStopPastTheLimitsAndKeepThePointUnderTheCursor) {
    const QPoint cursor(250, 150);
    struct Step {
        int delta;
        int steps;
    };
    // The limits are judged on the zoom before the step, so the last allowed step passes them. At
    // 4 steps the zoom is 2.8561, still under 3.0, so a fifth step to 3.71293 goes through and the
    // next is refused. Likewise -8 steps give 0.1226, still above 0.1, so -9 is reached and -10 is
    // not.
    std::vector<Step> walk;
    for (int s = 1; s <= 5; ++s) {
        walk.push_back({120, s}); // up to 1.3^5 = 3.71293
    }
    walk.push_back({120, 5}); // above 3.0: refused
    walk.push_back({120, 5}); // and again
    // Begins at 4 because the two refused turns left the count at 5.
    for (int s = 4; s >= -9; --s) {
        walk.push_back({-120, s}); // down to 1.3^-9 = 0.0943
    }
    walk.push_back({-120, -9}); // below 0.1: refused
    walk.push_back({0, -9});    // a turn without a vertical part counts as zoom-out: refused as well
    walk.push_back({120, -8});  // back in

    CustomGraphicsView* view = canvas->getView();
    for (std::size_t i = 0; i < walk.size(); ++i) {
        SCOPED_TRACE(i);
        // Must be read before the turn, because the zoom changes which scene point a viewport
        // point maps to.
        const QPointF before = sceneAt(cursor);
        board.events.clear();
        board_test::wheel(viewport(), cursor, QPoint(0, walk[i].delta));
        EXPECT_EQ(view->getZoomSteps(), walk[i].steps);
        // The step count and the zoom must agree after every turn, refused ones included, and the
        // view's transform must carry the same factor on both axes.
        EXPECT_NEAR(canvas->getZoom(), std::pow(1.3, walk[i].steps), 1e-12);
        EXPECT_NEAR(view->transform().m11(), canvas->getZoom(), 1e-12);
        EXPECT_NEAR(view->transform().m22(), canvas->getZoom(), 1e-12);
        const QPointF after = sceneAt(cursor);
        // One view pixel expressed in scene pixels: about 0.27 at 5 steps and 10.6 at -9 steps.
        // Whole-pixel scrolling cannot place the point more finely.
        EXPECT_NEAR(after.x(), before.x(), 1.0 / canvas->getZoom());
        EXPECT_NEAR(after.y(), before.y(), 1.0 / canvas->getZoom());
        // Published whether or not it zoomed, with the point under the cursor before the step.
        ASSERT_EQ(board.events.size(), 1u);
        EXPECT_EQ(board.events[0].type, Type::Wheel);
        EXPECT_EQ(board.events[0].value, walk[i].delta);
        EXPECT_EQ(board.events[0].position.x, before.x());
        EXPECT_EQ(board.events[0].position.y, before.y());
    }
    EXPECT_NEAR(std::pow(1.3, 5), 3.71293, 1e-5);
}

// A purely horizontal turn has a vertical part of 0, which is not above zero and so takes the
// zoom-out branch: 0 steps become -1, a zoom of about 0.769.
TEST_F(DesignBoardCanvasTest, HorizontalTurnFromTheStartZoomsOut) {
    board_test::wheel(viewport(), kCentre, QPoint(120, 0));
    EXPECT_EQ(canvas->getView()->getZoomSteps(), -1);
    EXPECT_NEAR(canvas->getZoom(), 1 / 1.3, 1e-12);
}

TEST_F(DesignBoardCanvasTest, CenterAtTruncatesTheStepsAndCentresAndKeepsTheZoomForNoUsableZoom) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double zoom;
        int steps; // expected afterwards
    };
    // The step count is log(zoom) / log(1.3) cut toward zero. For 2.0 that is 2.64, so 2 steps and
    // a real zoom of 1.69; for 0.5 it is -2.64, so -2; for 0.05 it is -11.42, so -11. The 2.0
    // ahead of the unusable values sets a zoom other than 1, so keeping it can be told from
    // resetting it.
    const std::vector<Case> cases = {
        {1.0, 0}, {0.5, -2}, {2.0, 2},  {3.9, 5}, {0.05, -11}, {1.0, 0},
        {2.0, 2}, {0.0, 2},  {-1.0, 2}, {inf, 2}, {-inf, 2},   {std::nan(""), 2}, // not usable: the zoom stays
        {1.3, 1},
    };
    double x = -3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        // A new centre for each case, so the entries with an unusable zoom still prove that the
        // view moved.
        x += 7.25;
        const double y = -x / 2;
        canvas->centerAt(x, y, c.zoom);
        EXPECT_EQ(canvas->getView()->getZoomSteps(), c.steps);
        EXPECT_NEAR(canvas->getZoom(), std::pow(1.3, c.steps), 1e-12);
        EXPECT_NEAR(canvas->getView()->transform().m11(), canvas->getZoom(), 1e-12);
        // The whole-pixel target shows at the viewport's centre.
        const QPointF centre = sceneAt(kCentre);
        const double tolerance = 1.0 / canvas->getZoom();
        // The first case has x = 4.25 and y = -2.125, that is 42.5 and -21.25 scene pixels, and
        // the target is (42, -21): negative values are cut toward zero, not rounded down.
        EXPECT_NEAR(centre.x(), std::trunc(x * kmPx), tolerance);
        EXPECT_NEAR(centre.y(), std::trunc(y * kmPx), tolerance);
    }
    // No limit applies to centring, but the wheel judges from wherever it left the zoom.
    canvas->centerAt(0, 0, 0.05);
    // At -11 steps the zoom is about 0.056, already below 0.1, so zooming out is refused, while
    // zooming in is allowed although -10 steps, about 0.073, is still below the limit.
    board_test::wheel(viewport(), kCentre, QPoint(0, -120));
    EXPECT_EQ(canvas->getView()->getZoomSteps(), -11);
    board_test::wheel(viewport(), kCentre, QPoint(0, 120));
    EXPECT_EQ(canvas->getView()->getZoomSteps(), -10);
    // A centre that is not a number moves nothing; a usable zoom still applies.
    canvas->centerAt(3, 4, 2.0);
    canvas->centerAt(std::nan(""), inf, 2.0);
    EXPECT_EQ(canvas->getView()->getZoomSteps(), 2);
    EXPECT_NEAR(sceneAt(kCentre).x(), 30.0, 1.0);
    EXPECT_NEAR(sceneAt(kCentre).y(), 40.0, 1.0);
}

TEST_F(DesignBoardCanvasTest, CursorPositionIsTheDesignPointUnderTheCursorWhereverTheViewWent) {
    struct Case {
        double x, y, zoom;
    };
    for (const Case& c : std::vector<Case>{{10, 5, 1.0}, {-40, 25, 2.0}, {300, -120, 0.5}}) {
        SCOPED_TRACE(c.x);
        canvas->centerAt(c.x, c.y, c.zoom);
        const QPoint at(200, 100);
        // getCursorPosition takes no argument and reads the pointer itself, so the pointer has to
        // be in place first; the test stops if it cannot be moved there.
        ASSERT_TRUE(board_test::pointerTo(viewport()->mapToGlobal(at)));
        const QPointF expected = sceneAt(at);
        const Position<double> cursor = canvas->getCursorPosition();
        EXPECT_DOUBLE_EQ(cursor.x, expected.x() / kmPx);
        EXPECT_DOUBLE_EQ(cursor.y, expected.y() / kmPx);
        // (200, 100) lies 200 and 200 view pixels up and left of the centre.
        EXPECT_NEAR(cursor.x, c.x - 200 / canvas->getZoom() / kmPx, 0.2);
        // Uses the canvas's zoom and not the requested one, since steps are truncated. A request
        // of 2.0 gives 1.69, so 200 view pixels are 11.83 design units and the cursor's y is 25 -
        // 11.83 = 13.17. The tolerance exceeds one view pixel at the smallest zoom here, about
        // 0.17 units.
        EXPECT_NEAR(cursor.y, c.y - 200 / canvas->getZoom() / kmPx, 0.2);
    }
}

TEST_F(DesignBoardCanvasTest, TheRubberBandIsOneCosmeticOutlineMovedByLaterCallsAndRemovedOnce) {
    QGraphicsScene* scene = canvas->getScene();
    // Counted first so that the checks below hold whatever the canvas itself keeps in the scene;
    // one more item than this means one band.
    const int itemsBefore = static_cast<int>(scene->items().size());
    canvas->clearRectangle(); // none yet: nothing happens
    canvas->drawRectangle({1, 1}, {2, 2});
    QGraphicsRectItem* band = canvas->getRubberBand();
    ASSERT_NE(band, nullptr);
    canvas->drawRectangle({15, 8}, {5, 2}); // corners in any order
    EXPECT_EQ(canvas->getRubberBand(), band);
    EXPECT_EQ(static_cast<int>(scene->items().size()), itemsBefore + 1);
    // Ten scene pixels per unit: corners (15, 8) and (5, 2) give x from 50 to 150 and y from 20 to
    // 80, normalised to a positive size.
    EXPECT_EQ(band->rect(), QRectF(QPointF(50, 20), QPointF(150, 80)));
    EXPECT_EQ(band->pen().widthF(), 2.0);
    // A cosmetic pen keeps its width of 2 screen pixels at any zoom instead of growing with the
    // view.
    EXPECT_TRUE(band->pen().isCosmetic());
    EXPECT_EQ(band->pen().color(), QColor("#ff8000"));
    EXPECT_EQ(band->brush().style(), Qt::NoBrush);

    // Drawn on screen: the outline in the highlight colour, the inside left as the background.
    canvas->centerAt(10, 5, 2.0);
    const QImage shot = canvas->grab().toImage();
    // The middle of the band's top edge. Mapping rounds to whole pixels, so the rows within 2 of
    // it are searched for the outline colour.
    const QPoint top = canvas->getView()->mapFromScene(QPointF(100, 20));
    bool outlineFound = false;
    for (int dy = -2; dy <= 2; ++dy) {
        outlineFound = outlineFound || shot.pixelColor(top.x(), top.y() + dy) == QColor("#ff8000");
    }
    EXPECT_TRUE(outlineFound);
    // The viewport's centre shows scene point (100, 50), which is inside the band, so an unfilled
    // band leaves the background visible there.
    EXPECT_EQ(shot.pixelColor(kCentre), QColor("#fdfdfd"));

    canvas->clearRectangle();
    EXPECT_EQ(canvas->getRubberBand(), nullptr);
    EXPECT_EQ(static_cast<int>(scene->items().size()), itemsBefore);
    canvas->clearRectangle();
    canvas->drawRectangle({0, 0}, {1, 1}); // a fresh one after clearing
    ASSERT_NE(canvas->getRubberBand(), nullptr);
    EXPECT_EQ(static_cast<int>(scene->items().size()), itemsBefore + 1);
}

TEST_F(DesignBoardCanvasTest, ShowsItselfMeasuresInDesignUnitsAndSwitchesTheCursor) {
    // The pointer is converted to QWidget before it becomes void*, because a base class part may
    // have another address than the whole object and a void pointer no longer allows that
    // adjustment.
    EXPECT_EQ(canvas->getShowable(), static_cast<void*>(static_cast<QWidget*>(canvas.get())));
    // 800 by 600 viewport pixels at 10 per unit and zoom 1.
    EXPECT_EQ(canvas->getDimensions(), (BoardDimensions{80.0, 60.0}));
    canvas->setPlaceCursor();
    EXPECT_EQ(viewport()->cursor().shape(), Qt::CrossCursor);
    canvas->setNormalCursor();
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor);
    // A view cannot scroll beyond its scene's rectangle; this one reaches 10000 design units from
    // the origin in each direction.
    EXPECT_EQ(canvas->getScene()->sceneRect(), QRectF(-100000, -100000, 200000, 200000));
    EXPECT_EQ(canvas->getScene()->backgroundBrush().color(), QColor("#fdfdfd"));
    // The markers of the dashboard board do not exist here.
    canvas->showResizeMarkers({1, 1}, 2, 2);
    canvas->hideResizeMarkers();
}

// A board taken down on screen lets its view go before its scene's items go: each item going while the view watched
// would grow the view's update region, and a large circuit's board took seconds to close.
TEST_F(DesignBoardCanvasTest, ABoardTakenDownLetsItsViewGoBeforeItsItems) {
    // Notes how many views watch its scene as it goes.
    class Watched : public QGraphicsRectItem {
    public:
        explicit Watched(qsizetype& views) : QGraphicsRectItem(0, 0, 10, 10), views(views) {}
        // The item is still in its scene while this body runs, since the base class destructor
        // comes later. The result is 0 for a scene without views and -1 for an item that has no
        // scene.
        ~Watched() override { views = scene() != nullptr ? scene()->views().size() : -1; }

    private:
        // Refers to a variable of the test body, so the items must be destroyed before that body
        // ends.
        qsizetype& views;
    };
    // No destructor writes -2, so finding it afterwards would mean that no item was destroyed. All
    // three items write here and the last one destroyed decides the value.
    qsizetype views = -2;
    for (int k = 0; k < 3; ++k) {
        canvas->getScene()->addItem(new Watched(views));
    }
    // Paints at once instead of waiting for the event loop, so the items have been on screen
    // before the board goes.
    viewport()->repaint();
    ASSERT_EQ(canvas->getScene()->views().size(), 1);
    // Destroys the board inside the test so the count can be read; the fixture is left with an
    // empty pointer.
    canvas.reset();
    EXPECT_EQ(views, 0);
}

TEST(WidgetBoundaryPaint, AnInvisibleBoundaryDrawsNothingAndAVisibleOneItsOutline) {
    QGraphicsScene scene(0, 0, 40, 40);
    auto* boundary = new WidgetBoundary();
    boundary->setRect(10, 10, 20, 20);
    scene.addItem(boundary);
    // Source and target rectangles are equal, so scene points map one to one to image pixels. The
    // image is filled first because a new QImage holds undefined pixels.
    const auto render = [&] {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
        return image;
    };
    // Same size and format as the rendered images, so comparing them compares pixel by pixel.
    QImage blank(40, 40, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);

    boundary->setPen(QPen(Qt::transparent, 4));
    EXPECT_EQ(render(), blank);
    boundary->setPen(QPen(Qt::red, 4));
    const QImage outlined = render();
    // A pen 4 wide is centred on the edge at x = 10 and covers 8 to 12, so (10, 20) is on the
    // outline, while (20, 20) is the middle of the rectangle.
    EXPECT_EQ(outlined.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(outlined.pixelColor(20, 20), QColor(Qt::white));
    // A fill shows even under a transparent pen.
    boundary->setPen(QPen(Qt::transparent, 4));
    boundary->setBrush(Qt::blue);
    EXPECT_EQ(render().pixelColor(20, 20), QColor(Qt::blue));
}

} // namespace
