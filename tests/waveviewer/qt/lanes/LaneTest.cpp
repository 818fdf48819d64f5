/*
 * Drives wave_viewer::Lane through a minimal subclass in an exposed widget and checks its zoom
 * arithmetic, the events it publishes and how it follows another lane. Input takes two paths:
 * direct calls on the view or lane change the transform at once, while wheel and mouse events sent
 * to the widgets come back as callbacks carrying a step, a time or the lane itself. Scene pixels
 * and seconds are tied by the axis from timeAxis(), at 384 pixels a second. A QApplication must
 * exist before a lane is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <vector>

#include "waveviewer/qt/lanes/Lane.h"

namespace {

// The smallest real lane: its view fills its root widget, on the scene every lane has.
class PlainLane : public wave_viewer::Lane {
public:
    // The widget is sized and exposed before a test maps any point, because viewport positions
    // depend on the width the layout gives the view. With zero margins the view is as wide as the
    // widget. The exposure check is an EXPECT because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    explicit PlainLane(std::shared_ptr<wave_viewer::AxisAdapter>& axis) : Lane(axis) {
        scene->setSceneRect(0, -1e6, 2e8, 2e8); // as the real lanes do
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        linkGraphicsCallbacks();
        widget->resize(800, 100);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
    }
    // Adding the view to the layout made it a child of the root widget, so this one delete takes
    // the view along.
    ~PlainLane() override { delete widget; }
    std::pair<double, double> getClosestPoint(double time) override { return {time, 0.0}; }
};

std::shared_ptr<wave_viewer::AxisAdapter> timeAxis() {
    auto axis = std::make_shared<wave_viewer::AxisAdapter>();
    axis->canvas = std::make_shared<wave_viewer::Canvas>();
    axis->max = 10.0;
    axis->scale = 384.0; // 10 s on 3840 pixels
    return axis;
}

void sendWheel(QWidget* target, QPointF position, QPoint angle) {
    // An angle of 120 is one notch of an ordinary wheel. sendEvent delivers before it returns, so
    // the event can live on the stack and callers can check the result right away.
    QWheelEvent event(position, target->mapToGlobal(position), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The view scrolls by whole pixels of the viewport, so a point is held to within one of them.
TEST(Lane, ZoomKeepsThePointUnderTheMouseAndOnlyScalesHorizontally) {
    auto axis = timeAxis();
    PlainLane lane(axis);
    QtWaveGraphicsView* view = lane.view;
    lane.setCenterPx(100000); // well inside the scene, away from its left edge at time 0
    // A vertical scale other than 1 makes a zoom that resets or multiplies the vertical axis show
    // up in m22.
    view->scale(1.0, 2.0);
    const double under = view->mapToScene(QPoint(100, 0)).x();
    view->zoom(+1, 100);
    // One viewport pixel is 1 / m11 scene units, here 1 / 1.3 or about 0.77, which is the finest
    // the scroll position can be set.
    EXPECT_NEAR(view->mapToScene(QPoint(100, 0)).x(), under, 1.0 / 1.3);
    EXPECT_DOUBLE_EQ(view->transform().m11(), 1.3);
    EXPECT_DOUBLE_EQ(view->transform().m22(), 2.0);
    EXPECT_EQ(view->zoomIndex, 1);
    // Several steps both ways about other points: the point under the mouse stays put, the scale is 1.3^index.
    for (const auto& [step, x] : std::vector<std::pair<int, int>>{{3, 700}, {-5, 20}, {-2, 400}, {6, 799}}) {
        // The index runs from 1 through 4, -1 and -3 to 3, so the steps cross zero and the scale
        // passes below 1 on the way.
        const double point = view->mapToScene(QPoint(x, 0)).x();
        view->zoom(step, static_cast<std::size_t>(x));
        EXPECT_NEAR(view->mapToScene(QPoint(x, 0)).x(), point, 1.0 / view->transform().m11()) << step << " at " << x;
        EXPECT_NEAR(view->transform().m11(), std::pow(1.3, view->zoomIndex), 1e-12);
    }
    EXPECT_EQ(view->zoomIndex, 3);
    EXPECT_NEAR(view->centerX, view->mapToScene(view->viewport()->rect().center()).x(), 1e-9);

    // Setting the zoom index it has changes no scale and still records the centre.
    view->centerX = -1.0;
    lane.setZoomIndex(3, 10);
    EXPECT_NEAR(view->transform().m11(), std::pow(1.3, 3), 1e-12);
    EXPECT_NE(view->centerX, -1.0);
}

TEST(Lane, TheWheelOnlyReportsAZoomStep) {
    auto axis = timeAxis();
    PlainLane lane(axis);
    std::vector<wave_viewer::LaneZoomEvent> zooms;
    // The lane has a Subject base for each event type, so addCallback has to be qualified; the
    // plain name would be ambiguous.
    lane.Subject<wave_viewer::LaneZoomEvent>::addCallback(
        [&](const wave_viewer::LaneZoomEvent& event) { zooms.push_back(event); });
    const QTransform before = lane.view->transform();
    sendWheel(lane.view->viewport(), QPointF(150.5, 10), QPoint(0, 120));
    sendWheel(lane.view->viewport(), QPointF(0, 10), QPoint(0, -120));
    sendWheel(lane.view->viewport(), QPointF(384.4, 10), QPoint(120, 0)); // horizontal only: a step out
    ASSERT_EQ(zooms.size(), 3u);
    // The step depends on the vertical angle alone: 120 gives +1, while -120 and 0 both give -1.
    EXPECT_EQ(zooms[0].step, 1);
    EXPECT_DOUBLE_EQ(zooms[0].time, 151.0 / 384.0) << "x rounded, through the axis alone";
    EXPECT_EQ(zooms[1].step, -1);
    EXPECT_EQ(zooms[1].time, 0.0);
    EXPECT_EQ(zooms[2].step, -1);
    // 384.4 rounds to pixel 384, and 384 / 384 is exactly 1 s.
    EXPECT_DOUBLE_EQ(zooms[2].time, 1.0);
    EXPECT_EQ(lane.view->transform(), before);
}

TEST(Lane, ReportsMovesClicksAndLeavesWithItself) {
    auto axis = timeAxis();
    PlainLane lane(axis);
    std::vector<wave_viewer::LaneMoveEvent> moves;
    int clicks = 0;
    int leaves = 0;
    lane.Subject<wave_viewer::LaneMoveEvent>::addCallback(
        [&](const wave_viewer::LaneMoveEvent& e) { moves.push_back(e); });
    lane.Subject<wave_viewer::LaneClickEvent>::addCallback([&](const wave_viewer::LaneClickEvent& e) {
        EXPECT_EQ(e.lane, &lane);
        ++clicks;
    });
    lane.Subject<wave_viewer::LaneLeaveEvent>::addCallback([&](const wave_viewer::LaneLeaveEvent& e) {
        EXPECT_EQ(e.lane, &lane);
        ++leaves;
    });
    QWidget* viewport = lane.view->viewport();
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 30), viewport->mapToGlobal(QPointF(200, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().lane, &lane);
    EXPECT_EQ(moves.back().x, 200.0);
    EXPECT_DOUBLE_EQ(moves.back().time, lane.getXFromViewPort(200.0));

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 30));
    EXPECT_EQ(clicks, 1);
    // A press that an item takes is no click of the lane.
    const QPointF at = lane.view->mapToScene(QPoint(300, 40));
    // The rectangle reaches 20 scene units to each side of the point clicked next. Being
    // selectable matters: a plain item ignores the press, which would then reach the lane as a
    // click. The scene owns the item once it is added.
    auto* flag = new QGraphicsRectItem(at.x() - 20, at.y() - 20, 40, 40);
    flag->setFlag(QGraphicsItem::ItemIsSelectable);
    lane.scene->addItem(flag);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    EXPECT_EQ(clicks, 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(lane.view, &leave);
    EXPECT_EQ(leaves, 1);
}

TEST(Lane, SyncTakesTheOtherLanesZoomAndCentreTime) {
    auto axis = timeAxis();
    PlainLane leader(axis);
    PlainLane follower(axis);
    // The follower starts at another index, so the equal zoom below can only come from syncTo().
    follower.setZoomIndex(-4, 0);
    leader.setZoomIndex(5, 300);
    leader.setCenter(7.25);
    // One viewport pixel in seconds at index 5: 1.3^5 is about 3.71, so a second takes about 1426
    // pixels and a pixel about 0.0007 s.
    const double onePixel = 1.0 / (384.0 * std::pow(1.3, 5));
    EXPECT_NEAR(leader.getXFromViewPort(0.5 * leader.getViewWidth()), 7.25, 1.5 * onePixel);
    follower.syncTo(&leader);
    EXPECT_EQ(follower.getZoomIndex(), 5);
    EXPECT_DOUBLE_EQ(follower.getZoom(), leader.getZoom());
    EXPECT_NEAR(follower.getXFromViewPort(0.5 * follower.getViewWidth()),
                leader.getXFromViewPort(0.5 * leader.getViewWidth()), 1.5 * onePixel);
}
