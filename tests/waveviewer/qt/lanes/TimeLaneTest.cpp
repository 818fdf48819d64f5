/*
 * Checks the time ruler: eleven groups of ticks, group d with ticks 10^d x 1e-8 s apart, of which
 * updateGrooves() shows the one that suits the zoom and moves it to a round time near the centre.
 * Changing the zoom or centre is a separate step, so the tests call updateGrooves() afterwards
 * before they look at currentGroove; syncTo() needs no such call. The remaining tests cover labels
 * made later, clamping to the recorded range, the measurement event and who deletes the Qt
 * objects. Distances are given in mPx of the light theme, so the axis is scaled from it too.
 */
#include <gtest/gtest.h>

#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsSimpleTextItem>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "waveviewer/Grid.h"
#include "waveviewer/qt/MouseInput.h"
#include "waveviewer/qt/lanes/TimeLane.h"
#include "widgets/qt/LightThemeManager.h"

namespace {

using ostrel_test::lightTheme;
using wave_viewer::TimeLane;

// A time axis on which `span` seconds fill 100 mPx at zoom 1, over data from 0 to `end`.
std::shared_ptr<wave_viewer::AxisAdapter> axisWith(double span, double end) {
    // The scale is in pixels per second, so a span of 1e-3 s gives 100000 mPx per second. The axis
    // maximum follows from the canvas width and must be set after the scale; dataMax is separate
    // and marks where the recording ends.
    auto axis = std::make_shared<wave_viewer::AxisAdapter>();
    axis->canvas = std::make_shared<wave_viewer::Canvas>();
    axis->scale = 100.0 * lightTheme().getmPx() / span;
    axis->max = axis->canvas->width / axis->scale;
    axis->dataMax = end;
    axis->unit = "s";
    return axis;
}

// A time lane shown 800 pixels wide.
struct ShownLane {
    // The axis member is declared before the lane, so it is initialised first and destroyed last,
    // and the lane can be built from it. Keeping it public lets a second lane share the same axis.
    explicit ShownLane(std::shared_ptr<wave_viewer::AxisAdapter> timeAxis) : axis(std::move(timeAxis)) {
        lane = std::make_unique<TimeLane>(&lightTheme(), axis);
        lane->widget->resize(800, lane->widget->height());
        lane->widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lane->widget));
    }
    std::shared_ptr<wave_viewer::AxisAdapter> axis;
    std::unique_ptr<TimeLane> lane;
};

// The cast skips children that are not text, such as tick lines. The bold origin label is a text
// item too and is counted.
std::vector<std::string> labelsOf(const QGraphicsItemGroup* group) {
    std::vector<std::string> labels;
    for (QGraphicsItem* item : group->childItems()) {
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            labels.push_back(text->text().toStdString());
        }
    }
    return labels;
}

// Returns every visible group, not just the first, so that a group left visible after a zoom
// change is noticed.
std::vector<QGraphicsItemGroup*> shownGroups(const TimeLane& lane) {
    std::vector<QGraphicsItemGroup*> shown;
    for (const auto& groove : lane.grooves) {
        if (groove.group->isVisible()) {
            shown.push_back(groove.group);
        }
    }
    return shown;
}

} // namespace

TEST(TimeLane, IsALowRulerWithItsPanelAtTheLeft) {
    ShownLane shown(axisWith(1e-3, 10.0));
    TimeLane& lane = *shown.lane;
    const int mPx = lightTheme().getmPx();
    EXPECT_EQ(lane.getShowable(), static_cast<QWidget*>(lane.widget));
    EXPECT_EQ(lane.widget->objectName(), "TimeLanePlaceholder");
    EXPECT_EQ(lane.widget->height(), 5 * mPx);
    auto* panel = static_cast<QWidget*>(lane.control.getShowable());
    EXPECT_EQ(panel->width(), 35 * mPx);
    EXPECT_EQ(panel->parentWidget(), lane.widget);
    // The panel takes the first 35 mPx of the widget, so viewport x 0 lies that far in and the
    // view is narrower than the 800 pixels of the lane.
    EXPECT_EQ(lane.view->x(), 35 * mPx);
    EXPECT_EQ(lane.view->geometry().bottom(), lane.widget->height() - 2) << "one pixel of border below";
    EXPECT_EQ(lane.scene->sceneRect(), QRectF(0, -1e6, 2e8, 2e8));
}

TEST(TimeLane, ElevenTickGroupsOfHundredTicksLabelledWithTheirOffset) {
    ShownLane shown(axisWith(1e-3, 10.0));
    TimeLane& lane = *shown.lane;
    ASSERT_EQ(lane.grooves.size(), 11u);
    const double unit = shown.axis->toPixel(1e-8);
    for (std::size_t d = 0; d < lane.grooves.size(); ++d) {
        const wave_viewer::TimeLaneGroove& groove = lane.grooves[d];
        EXPECT_EQ(groove.lane, &lane);
        EXPECT_EQ(groove.group->scene(), lane.scene.data());
        const auto labels = labelsOf(groove.group);
        // A hundred labels are ticks -50 to 49 with the origin among them, which is why the first
        // group ends at +490ns on one side and -500ns on the other.
        ASSERT_EQ(labels.size(), 100u);
        ASSERT_TRUE(groove.zeroLabel);
        EXPECT_EQ(groove.zeroLabel->font().weight(), QFont::Bold);
        // Ignoring the view's transform keeps the text at its own size while the ticks spread with
        // the zoom.
        EXPECT_TRUE(groove.zeroLabel->flags() & QGraphicsItem::ItemIgnoresTransformations);
        // Ticks 10^d x 1e-8 s apart; the label of tick k sits on it.
        const double spacing = std::pow(10.0, static_cast<double>(d)) * unit;
        // The origin's label is left out because it shows an absolute time, not an offset. For the
        // others, position / spacing gives the tick number: in group 2, a label at -3 spacings
        // must read as -3e-6 s.
        for (QGraphicsItem* item : groove.group->childItems()) {
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
                text != nullptr && text != groove.zeroLabel) {
                const double k = text->pos().x() / spacing;
                EXPECT_NEAR(k, std::round(k), 1e-9);
                EXPECT_EQ(text->text().toStdString(),
                          wave_viewer::timeToStr(std::round(k) * std::pow(10.0, static_cast<double>(d) - 8.0), true));
            }
        }
    }
    const auto first = labelsOf(lane.grooves[0].group);
    for (const char* label : {"+10ns", "+20ns", "+490ns", "-10ns", "-500ns"}) {
        EXPECT_NE(std::find(first.begin(), first.end(), label), first.end()) << label;
    }
    const auto last = labelsOf(lane.grooves[10].group);
    for (const char* label : {"+100s", "+4900s", "-5000s"}) {
        EXPECT_NE(std::find(last.begin(), last.end(), label), last.end()) << label;
    }
}

// A ruler whose labels are made later (as the log tab makes them, a group per turn while the waves are made) shows
// labels for every zoom it is shown at, and ends with the very labels of one made at once.
TEST(TimeLane, LabelsMadeAGroupAtATimeAreThoseMadeAtOnce) {
    const auto axis = axisWith(3e-3, 10.0);
    ShownLane eager(axis);
    // The third argument holds the labels back: the groups exist at once but start without text.
    auto later = std::make_unique<TimeLane>(&lightTheme(), eager.axis, true);
    later->widget->resize(800, later->widget->height());
    later->widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(later->widget));
    ASSERT_EQ(later->grooves.size(), 11u);
    for (const auto& groove : later->grooves) {
        EXPECT_TRUE(labelsOf(groove.group).empty());
    }
    // The group a zoom shows has its labels as it shows.
    later->updateGrooves();
    // updateGrooves() has to label a bare group before showing it, since the user may zoom to a
    // group that labelNextGroove() has not reached.
    EXPECT_EQ(labelsOf(later->currentGroove->group).size(), 100u);
    later->setZoomIndex(9, 0);
    later->updateGrooves();
    EXPECT_EQ(labelsOf(later->currentGroove->group).size(), 100u);
    // The rest a group per call, then none is left.
    int calls = 0;
    while (later->labelNextGroove()) {
        // Two groups got labels above, so nine are left. The limit turns a call that never returns
        // false into a failure instead of an endless loop.
        ASSERT_LT(++calls, 11);
    }
    // Each label where the eager ruler has it, with its text; the origin's label bold.
    const auto placed = [](const wave_viewer::TimeLaneGroove& groove) {
        // Labels are sorted because the order of the child items does not matter here, only which
        // text stands where. The origin's label is compared by position and weight alone: its text
        // changes with updateGrooves(), which this test calls on one ruler only.
        std::vector<std::pair<std::string, double>> labels;
        for (QGraphicsItem* item : groove.group->childItems()) {
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item);
                text != nullptr && text != groove.zeroLabel) {
                labels.emplace_back(text->text().toStdString(), text->pos().x());
            }
        }
        std::sort(labels.begin(), labels.end());
        return labels;
    };
    for (std::size_t d = 0; d < 11; ++d) {
        const wave_viewer::TimeLaneGroove& made = later->grooves[d];
        ASSERT_TRUE(made.zeroLabel) << d;
        EXPECT_EQ(made.zeroLabel->font().weight(), QFont::Bold);
        EXPECT_EQ(made.zeroLabel->pos(), eager.lane->grooves[d].zeroLabel->pos()) << d;
        EXPECT_EQ(placed(made), placed(eager.lane->grooves[d])) << d;
    }
}

TEST(TimeLane, ShowsTheGroupForTheZoomWithItsOriginOnARoundTime) {
    // 100 mPx cover 3 ms at zoom 1: ticks 1 ms apart.
    ShownLane shown(axisWith(3e-3, 10.0));
    TimeLane& lane = *shown.lane;
    lane.updateGrooves();
    ASSERT_EQ(shownGroups(lane).size(), 1u);
    // Group 5 is 10^5 x 1e-8 s, the 1 ms spacing.
    EXPECT_EQ(lane.currentGroove, &lane.grooves[5]);
    EXPECT_EQ(lane.currentGroove->zeroLabel->text(), "0s") << "the scene's origin is at the left edge";
    EXPECT_EQ(lane.currentGroove->group->pos(), QPointF(0, 0));

    // Zoomed in 9 steps (1.3^9 = 10.6): 100 mPx cover 0.28 ms, ticks 100 us apart.
    lane.setZoomIndex(9, 0);
    lane.updateGrooves();
    EXPECT_EQ(lane.currentGroove, &lane.grooves[4]);
    EXPECT_EQ(shownGroups(lane).size(), 1u);

    // Away from the start: the origin is the centre's time rounded to the spacing.
    lane.setCenter(2.00123456);
    lane.updateGrooves();
    // The centre is read back instead of using 2.00123456, because the view scrolls by whole
    // pixels and may stop slightly beside the time asked for. At 100 us spacing, 20012.3456 ticks
    // round to 20012, which is 2.0012 s.
    const double centre = lane.getXFromViewPort(0.5 * lane.getViewWidth());
    const double origin = std::round(centre * 1e4) / 1e4;
    EXPECT_EQ(lane.currentGroove->zeroLabel->text().toStdString(), wave_viewer::timeToStr(origin, false));
    EXPECT_EQ(lane.currentGroove->zeroLabel->text(), "2s1ms200us");
    EXPECT_DOUBLE_EQ(lane.currentGroove->group->pos().x(), shown.axis->toPixel(origin));
}

TEST(TimeLane, AnOriginWithinOneUnitOfTheLeftEdgeCountsAsTimeZero) {
    ShownLane shown(axisWith(3e-3, 10.0));
    TimeLane& lane = *shown.lane;
    const double mPx = lightTheme().getmPx();
    // The limit lies at mPx. The third case goes 2 pixels past it, more than the one pixel the
    // placement below may be off, so it stays outside.
    const struct {
        double originAt; // viewport x of the scene's origin
        bool atZero;
    } cases[] = {{0, true}, {-mPx, true}, {-mPx - 2.0, false}, {-300.0, false}}; // the scene ends at x 0
    for (const auto& c : cases) {
        // Scene x 0 at viewport x originAt.
        lane.setCenterPx(400);
        // setCenterPx() first gives each case the same start; the translation then cancels the
        // present offset of scene x 0 and adds the wanted one.
        lane.view->translate(lane.view->mapFromScene(QPointF(0, 0)).x() * -1.0 + c.originAt, 0.0);
        ASSERT_NEAR(lane.view->mapFromScene(QPointF(0, 0)).x(), c.originAt, 1.0);
        lane.updateGrooves();
        // Zero needs both signs together, the group at scene x 0 and the label "0s"; if either is
        // missing, the origin counts as elsewhere.
        EXPECT_EQ(lane.currentGroove->group->pos().x() == 0.0 && lane.currentGroove->zeroLabel->text() == "0s",
                  c.atZero)
            << c.originAt;
    }
}

TEST(TimeLane, ClosestPointIsTheTimeHeldToTheRecordingAtFullPrecision) {
    auto axis = axisWith(1e-3, 86400.0);
    axis->dataMin = 0.5;
    ShownLane shown(axis);
    TimeLane& lane = *shown.lane;
    using Point = std::pair<double, double>;
    // Times outside the recording are held to dataMin and dataMax, and the second value is 0 for a
    // ruler, which has no curve.
    EXPECT_EQ(lane.getClosestPoint(-3.0), Point(0.5, 0.0));
    EXPECT_EQ(lane.getClosestPoint(1e9), Point(86400.0, 0.0));
    // A time late in a day-long recording keeps its last digits: a cursor there is not moved by a float's rounding.
    const double late = 86399.000123456789;
    // Floats near 86399 are 1/128 s apart, so this time would become 86399.0. The assertion makes
    // sure the chosen value can reveal such a loss.
    ASSERT_NE(static_cast<double>(static_cast<float>(late)), late);
    EXPECT_EQ(lane.getClosestPoint(late), Point(late, 0.0));
}

TEST(TimeLane, PassesTheMeasurementSwitchOnAndFollowsAnotherLane) {
    ShownLane first(axisWith(3e-3, 10.0));
    ShownLane second(first.axis);
    int pressed = 0;
    first.lane->Subject<wave_viewer::MeasurementButtonPressEvent>::addCallback(
        [&pressed](const wave_viewer::MeasurementButtonPressEvent&) { ++pressed; });
    auto* flags = static_cast<QWidget*>(first.lane->control.measurementButton->getShowable());
    mouse_input::press(flags);
    mouse_input::release(flags);
    EXPECT_EQ(pressed, 1);

    second.lane->setZoomIndex(12, 0);
    second.lane->setCenter(4.5);
    second.lane->updateGrooves();
    first.lane->syncTo(second.lane.get());
    EXPECT_EQ(first.lane->getZoomIndex(), 12);
    // The tolerance is one scene pixel in seconds. At index 12 the scale is about 23.3, so that is
    // some 23 viewport pixels.
    EXPECT_NEAR(first.lane->getXFromViewPort(400), second.lane->getXFromViewPort(400), 1.0 / first.axis->scale);
    // Each lane has its own grooves, so the pointers cannot be compared directly; the second
    // lane's index is worked out and applied to the first lane's array. No updateGrooves() is
    // called on the first lane, so syncTo() must have chosen the group.
    EXPECT_EQ(first.lane->currentGroove,
              second.lane->currentGroove - &second.lane->grooves[0] + &first.lane->grooves[0])
        << "the ticks for the zoom taken over";
    EXPECT_NE(first.lane->currentGroove->zeroLabel->text(), "0s");
}

TEST(TimeLane, TakesItsWidgetsAlongWhenItGoes) {
    QWidget holder;
    auto axis = axisWith(1e-3, 1.0);
    auto lane = std::make_unique<TimeLane>(&lightTheme(), axis);
    lane->widget->setParent(&holder);
    // QPointer turns null when its object is destroyed, so these copies, taken while the lane
    // still lives, show afterwards whether the root widget and the scene went with it.
    const QPointer<QWidget> root = lane->widget;
    const QPointer<QGraphicsScene> scene = lane->scene;
    lane.reset();
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(scene.isNull());
    EXPECT_TRUE(holder.children().isEmpty());

    // A lane whose Qt owner went first is left with nothing to delete.
    auto orphan = std::make_unique<TimeLane>(&lightTheme(), axis);
    auto* other = new QWidget();
    orphan->widget->setParent(other);
    // Deleting a parent widget deletes its children, so the lane's root is gone before the lane.
    // The lane's own pointer must have noticed, or the reset below would delete the widget a
    // second time.
    delete other;
    EXPECT_TRUE(orphan->widget.isNull());
    orphan.reset();
}
