/*
 * Builds stacks of lanes over generated recordings and checks a WaveLane through its real Qt
 * widgets: geometry, vertical fit, value grid, sample look-up, zoom and events. Expected positions
 * are computed by mapping values through the wave's y axis into the scene and from there into the
 * viewport, and sizes are multiples of the theme's mPx. The ruler has to be settled before a lane
 * is synced to it, since the lane takes over its zoom and centre. Input goes in as mouse events on
 * the lane's control panel, so the path from panel to lane is covered as well.
 */
#include "waveviewer/qt/LaneStack.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "waveviewer/Grid.h"
#include "waveviewer/levels/SampleSearch.h"
#include "waveviewer/qt/MouseInput.h"

namespace {

using lane_stack::Stack;
using ostrel_test::lightTheme;
using wave_viewer::WaveLane;
using waveviewer_test::makeLog;

int mPx() {
    return lightTheme().getmPx();
}

// The value-label frames floating over a lane's view.
std::vector<QFrame*> floatingFrames(const WaveLane& lane) {
    // Collected from the widget tree and not from yLabels, so a label that the lane has forgotten
    // but not deleted still counts.
    std::vector<QFrame*> frames;
    for (QObject* child : lane.innerWidget->children()) {
        // QLabel is itself a QFrame, so bare labels have to be ruled out; the search for a label
        // inside then drops other frames, such as a graphics view.
        if (auto* frame = qobject_cast<QFrame*>(child); frame != nullptr && qobject_cast<QLabel*>(child) == nullptr) {
            if (frame->findChild<QLabel*>() != nullptr) {
                frames.push_back(frame);
            }
        }
    }
    return frames;
}

// Viewport y of a value on the lane.
double viewportYOf(const WaveLane& lane, double value) {
    // Two steps: the y axis turns the value into a scene coordinate, then the view applies its
    // current scale and scroll. mapFromScene rounds to whole pixels, which is why the callers
    // allow a pixel of error. The lane must hold at least one wave.
    return lane.view->mapFromScene(QPointF(0.0, lane.waves.front()->yAxis->toPixel(value))).y();
}

} // namespace

TEST(WaveLane, HoldsItsPanelAndViewSideBySideInAStripOfTwentyUnits) {
    Stack stack(makeLog(1, 5000, 1e-3), 1000);
    WaveLane& lane = *stack.waveLanes.front();
    EXPECT_EQ(lane.getShowable(), static_cast<QWidget*>(lane.widget));
    EXPECT_EQ(lane.widget->objectName(), "WaveLanePlaceholder");
    EXPECT_EQ(lane.innerWidget->objectName(), "WaveLanePlaceholderx");
    EXPECT_EQ(lane.widget->height(), 20 * mPx());
    auto* panel = static_cast<QWidget*>(lane.control.getShowable());
    EXPECT_EQ(panel->width(), 35 * mPx());
    EXPECT_EQ(lane.view->x(), 35 * mPx());
    EXPECT_EQ(lane.innerWidget->geometry().bottom(), lane.widget->height() - 2) << "one pixel of border below";
    EXPECT_EQ(lane.grooves.size(), 11u);
    EXPECT_EQ(lane.getSamplingTime(), stack.log->samplePeriod);
    // The grey cover stands in for the whole lane while it is dragged.
    EXPECT_FALSE(lane.placeholder->isVisible());
    lane.showEmptyPlaceholder();
    EXPECT_TRUE(lane.placeholder->isVisible());
    // The cover spans the outer widget, including the border row that the inner widget leaves
    // free.
    EXPECT_EQ(lane.placeholder->geometry(), QRect(QPoint(0, 0), lane.widget->size()));
    EXPECT_EQ(lane.placeholder->palette().color(QPalette::Window), QColor(Qt::gray));
    lane.hideEmptyPlaceholder();
    EXPECT_FALSE(lane.placeholder->isVisible());
}

TEST(WaveLane, FitsTheVisibleValuesIntoFourFifthsOfItsHeightOnAGridOfRoundSteps) {
    Stack stack(lane_stack::recordedLog(2, 20001, 1e-3, 37.25), 1200);
    for (const auto& lane : stack.waveLanes) {
        const auto& wave = *lane->waves.front()->wave;
        double min = 0.0;
        double max = 0.0;
        // The range is taken from the samples between the view's left and right edges; the rest of
        // the recording has no say in the fit.
        ostrel_algo::findMinMax(wave.times, wave.values, lane->getXFromViewPort(0),
                                lane->getXFromViewPort(lane->getViewWidth()), min, max);
        const double height = lane->getViewHeigh();
        // Viewport y grows downwards, so the maximum is near the top. At a height of 400 the
        // values run from 40 to 360, which is 320 pixels or four fifths.
        EXPECT_NEAR(viewportYOf(*lane, max), 0.1 * height, 1.0);
        EXPECT_NEAR(viewportYOf(*lane, min), 0.9 * height, 1.0);

        // One label per grid line, each centred on its line at the view's left edge and reading its value.
        const double step = lane->getYGrooveDelta();
        // The values fill 0.8 of the height, so the full height spans (max - min) / 0.8: a range
        // of 4 gives 5.
        EXPECT_EQ(step, wave_viewer::valueGridStep((max - min) / 0.8, height, mPx()));
        const QPainterPath lines = lane->yGrooveItem->path();
        // A line takes two path elements, a move and a line-to, so line i starts at element 2 * i
        // and five labels need ten elements.
        ASSERT_EQ(static_cast<std::size_t>(lines.elementCount()), 2 * lane->yLabels.size());
        for (std::size_t i = 0; i < lane->yLabels.size(); ++i) {
            QWidget* frame = lane->yLabels[i];
            ASSERT_NE(frame, nullptr);
            const double y = lines.elementAt(static_cast<int>(2 * i)).y;
            const double value = lane->waves.front()->yAxis->toValue(y);
            EXPECT_EQ(frame->findChild<QLabel*>()->text().toStdString(),
                      wave_viewer::valueLabelText(value, step, lane->waves.front()->unit));
            EXPECT_NEAR(frame->y() + frame->height() / 2, lane->view->mapFromScene(QPointF(0, y)).y(), 1.0);
            EXPECT_EQ(frame->x(), lane->view->x());
            EXPECT_EQ(frame->height(), 3 * mPx());
        }
    }
}

TEST(WaveLane, ValueLabelsOfAnEarlierGridAreDeleted) {
    Stack stack(makeLog(1, 5000, 1e-3), 1000);
    WaveLane& lane = *stack.waveLanes.front();
    ASSERT_FALSE(lane.yLabels.empty());
    // A copy of the QPointers: they turn null when their widgets are destroyed, even after the
    // lane has replaced its own list.
    std::vector<QPointer<QWidget>> first = lane.yLabels;
    // Labels with their unit, rounded to the step.
    EXPECT_TRUE(first.front()->findChild<QLabel*>()->text().endsWith("V"));
    lane.view->scale(1.0, 0.5); // the values cover half the height: another grid
    lane.createYGrooves(lane.getYGrooveDelta(), "V");
    lane.fitY();
    // No event loop runs in this test body, so a deletion left to deleteLater would normally still
    // be pending here and fail the check.
    for (const QPointer<QWidget>& old : first) {
        EXPECT_TRUE(old.isNull()) << "an earlier label is gone, not only out of sight";
    }
    EXPECT_EQ(floatingFrames(lane).size(), lane.yLabels.size());
}

TEST(WaveLane, TheHeightHandleResizesTheLaneButNotBelowFifteenUnits) {
    Stack stack(makeLog(1, 5000, 1e-3), 1000);
    WaveLane& lane = *stack.waveLanes.front();
    QtDragBar* bar = lane.control.dragBar;
    // A single move, so dy is the whole distance the handle reports.
    const auto dragBy = [bar](int dy) {
        mouse_input::press(bar, Qt::LeftButton, {}, QPointF(5, 300));
        mouse_input::move(bar, Qt::LeftButton, QPointF(5, 300 + dy));
        mouse_input::release(bar, Qt::LeftButton, {}, QPointF(5, 300 + dy));
    };
    // 20 - 6 = 14 is under the limit of 15, and the lane keeps its 20 units; it is not clamped to
    // 15.
    dragBy(-6 * mPx()); // asks for 14 units
    EXPECT_EQ(lane.height, 20 * mPx());
    EXPECT_EQ(lane.widget->height(), 20 * mPx());
    // The refused request is remembered: the handle continues from 14, so 14 + 2 = 16 and not 20 +
    // 2 = 22. The lane thus stays in step with the pointer.
    dragBy(2 * mPx()); // asks for 16 units
    EXPECT_EQ(lane.height, 16 * mPx());
    // The widget's maximum height follows too, so a layout cannot stretch the lane past it.
    EXPECT_EQ(lane.widget->maximumHeight(), 16 * mPx());
    dragBy(30 * mPx());
    EXPECT_EQ(lane.height, 46 * mPx());
    EXPECT_EQ(lane.requestedHeight, 46 * mPx());
    // The values are fitted to the new height.
    QApplication::processEvents();
    EXPECT_EQ(floatingFrames(lane).size(), lane.yLabels.size());
}

TEST(WaveLane, ReadsValuesAndClosestSamplesAtFullPrecision) {
    // A day-long recording sampled every 100 ms, starting at an hour: times far from 0 in fine steps.
    Stack stack(makeLog(1, 864001, 1e-1, 3600.0), 800);
    WaveLane& lane = *stack.waveLanes.front();
    const auto& wave = *lane.waves.front()->wave;
    // Between two samples late in the day the value is interpolated; a float time could not tell them apart.
    const std::size_t i = 863990;
    const double ta = wave.times[i];
    const double tb = wave.times[i + 1];
    const double between = ta + 0.25 * (tb - ta);
    ASSERT_NE(static_cast<double>(static_cast<float>(between)), between) << "a time a float cannot hold";
    EXPECT_NEAR(lane.getY(between), wave.values[i] + 0.25 * (wave.values[i + 1] - wave.values[i]), 1e-9);
    {
        // Every mouse move asks for it: its lines stay below the studio's threshold.
        ostrel_test::LogCapture capture(ostrel::DEBUG);
        // A quarter of the way the earlier sample is nearer, at three quarters the later one. The
        // result is the stored sample itself, not an interpolated point, so exact comparison is
        // right.
        EXPECT_EQ(lane.getClosestPoint(between), (std::pair<double, double>{ta, wave.values[i]}));
        EXPECT_EQ(lane.getClosestPoint(ta + 0.75 * (tb - ta)), (std::pair<double, double>{tb, wave.values[i + 1]}));
        EXPECT_TRUE(capture.contains("[DEBUG]") && capture.contains("getClosestPoint took "));
        EXPECT_TRUE(capture.contains("Data size:864001"));
    }
    // Outside the recording the end samples hold.
    EXPECT_EQ(lane.getY(-1.0), wave.values[0]);
    // The last time has no following sample to interpolate towards, so this is the edge case of
    // the look-up.
    EXPECT_EQ(lane.getY(wave.times.back()), wave.values[wave.size() - 1]);
    EXPECT_EQ(lane.getY(1e9), wave.values[wave.size() - 1]);
    EXPECT_EQ(lane.getClosestPoint(1e9).first, wave.times.back());
}

TEST(WaveLane, FollowsTheRulersZoomAndCentreWithItsLevelOfDetailAndTimeGrid) {
    Stack stack(makeLog(1, 200000, 1e-3), 1000);
    WaveLane& lane = *stack.waveLanes.front();
    wave_viewer::TimeLane& ruler = *stack.timeLane;
    // The ruler gets its zoom, centre and grid first, because syncTo reads them; a later change
    // would leave the lane behind.
    ruler.setZoomIndex(ruler.getZoomIndex() + 9, 0);
    ruler.setCenter(150.0);
    ruler.updateGrooves();
    lane.syncTo(&ruler);

    EXPECT_EQ(lane.getZoomIndex(), ruler.getZoomIndex());
    const double centre = lane.getXFromViewPort(0.5 * lane.getViewWidth());
    // Three pixels expressed as time: at 100 pixels per second the tolerance would be 0.03 s.
    EXPECT_NEAR(centre, 150.0, 3.0 / (stack.factory.xAxis->scale * lane.getZoom())) << "to whole pixels";
    const auto& wave = *lane.waves.front();
    // Computed from the centre actually reached, not from 150, so the rounding to pixels cannot
    // make the expected chunk differ.
    const wave_viewer::ChunkChoice expected =
        wave_viewer::chooseChunks(wave.levels, wave.downsampler->factor, lane.getZoom(), centre);
    EXPECT_EQ(wave.currentLevel, expected.level);
    EXPECT_EQ(wave.currentChunk, expected.chunk);
    // The same spacing as the ruler, placed on the same round time.
    EXPECT_EQ(lane.currentGroove - &lane.grooves[0], ruler.currentGroove - &ruler.grooves[0]);
    EXPECT_DOUBLE_EQ(lane.currentGroove->group->pos().x(), ruler.currentGroove->group->pos().x());
    int shown = 0;
    for (const auto& groove : lane.grooves) {
        shown += groove.group->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);

    // With the scene's origin exactly at the viewport's left edge the grid's origin is time 0.
    lane.setCenterPx(static_cast<std::size_t>(0.5 * lane.getViewWidth()));
    ASSERT_EQ(lane.view->mapFromScene(QPointF(0, 0)).x(), 0);
    lane.updateGrooves();
    EXPECT_EQ(lane.currentGroove->group->pos().x(), 0.0);
}

TEST(WaveLane, PassesThePanelsGesturesOnNamingItself) {
    Stack stack(makeLog(2, 1000, 1e-3), 1000);
    // The second lane, so an event naming the first one would show up as "other lane".
    WaveLane& lane = *stack.waveLanes[1];
    std::vector<std::string> events;
    const auto note = [&events, &lane](const char* name, WaveLane* from) {
        events.push_back(from == &lane ? name : "other lane");
    };
    lane.Subject<wave_viewer::WaveLanePressEvent>::addCallback([&](const auto& e) { note("press", e.lane); });
    lane.Subject<wave_viewer::WaveLaneRightPressEvent>::addCallback([&](const auto& e) { note("right", e.lane); });
    lane.Subject<wave_viewer::WaveLaneReleaseEvent>::addCallback([&](const auto& e) { note("release", e.lane); });
    lane.Subject<wave_viewer::WaveLaneDragEvent>::addCallback([&](const auto& e) { note("drag", e.lane); });
    QWidget* panel = lane.control.panel;
    mouse_input::press(panel);
    mouse_input::move(panel, Qt::LeftButton);
    mouse_input::release(panel);
    mouse_input::press(panel, Qt::RightButton);
    EXPECT_EQ(events, (std::vector<std::string>{"press", "drag", "release", "right"}));

    // The fit button centres the values again.
    const double middle = viewportYOf(lane, 1.0);
    lane.view->translate(0.0, 40.0);
    // Makes sure that the view really moved; otherwise the check after the fit would pass without
    // any fitting.
    ASSERT_GT(std::abs(viewportYOf(lane, 1.0) - middle), 20.0);
    auto* fit = static_cast<QWidget*>(lane.control.fitButton->getShowable());
    mouse_input::press(fit);
    mouse_input::release(fit);
    EXPECT_NEAR(viewportYOf(lane, 1.0), middle, 1.0);
}

TEST(WaveLane, ItsConfigurationWindowRecoloursTheWaveAndCannotReachALaneThatWent) {
    Stack stack(makeLog(2, 1000, 1e-3), 1000);
    // The lane gives no handle to its window, so the open ones are looked up among the
    // application's top-level widgets. Closed windows still awaiting deletion are skipped, which
    // keeps the count at one on the second opening.
    const auto windows = [] {
        std::vector<WaveLaneConfigWindow*> open;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<WaveLaneConfigWindow*>(top); window != nullptr && window->isVisible()) {
                open.push_back(window);
            }
        }
        return open;
    };
    auto* config = static_cast<QWidget*>(stack.waveLanes[1]->control.configButton->getShowable());
    mouse_input::press(config);
    mouse_input::release(config);
    auto opened = windows();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->windowTitle(), "signal1 configuration");
    EXPECT_EQ(opened[0]->selector->comboBox->currentIndex(), 1) << "the lane's colour is chosen";
    opened[0]->selector->comboBox->setCurrentIndex(3);
    // Calls the button's callback directly instead of sending mouse events.
    opened[0]->applyButton->leftPressCallback();
    const auto& wave = *stack.waveLanes[1]->waves.front();
    EXPECT_EQ(wave.colorName, "wave_studio_orange");
    EXPECT_EQ(wave.centralItem->pen().color(),
              dynamic_cast<QtColorAsset*>(lightTheme().getColor("wave_studio_orange"))->getColor());

    // A window left open when its lane goes closes with it.
    mouse_input::press(config);
    mouse_input::release(config);
    opened = windows();
    ASSERT_EQ(opened.size(), 1u);
    QPointer<WaveLaneConfigWindow> left = opened[0];
    // Destroys the lane together with its config button, so the config pointer must not be used
    // from here on.
    stack.waveLanes.pop_back();
    // The window may be deleted through the event loop, so the test waits instead of checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&left] { return left.isNull(); }));
}
