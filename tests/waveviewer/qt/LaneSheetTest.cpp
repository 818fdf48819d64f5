#include "LaneStack.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

#include "waveviewer/Grid.h"

namespace {

// How many pixels of the image, in the rectangle, have exactly that colour.
int pixelsOf(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

// A ruler and two signal lanes of a recorded log, fitted as the viewer fits them and drawn. Kept as a picture when
// OSTREL_LANE_SHEET names a file.
TEST(LaneSheet, ATimeRulerAndTwoSignalLanesOfARecordingAreDrawnInTheirColoursOnTheirGrids) {
    lane_stack::Stack stack(lane_stack::recordedLog(2, 20001, 1e-3, 37.25), 1200);
    ASSERT_EQ(stack.waveLanes.size(), 2u);
    // The picture is read back from the screen, as the user sees it, once drawn.
    const auto picture = [&stack] { return stack.column->screen()->grabWindow(stack.column->winId()).toImage(); };
    const auto waveShown = [&](const QImage& image, const wave_viewer::WaveLane& lane) {
        const QRect viewArea(lane.view->mapTo(stack.column.get(), QPoint(0, 0)), lane.view->size());
        const QColor colour =
            dynamic_cast<QtColorAsset*>(ostrel_test::lightTheme().getColor(lane.waves.front()->colorName))->getColor();
        return pixelsOf(image, viewArea, colour);
    };
    QImage image;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        image = picture();
        return waveShown(image, *stack.waveLanes.back()) > 0;
    }));
    if (const char* path = std::getenv("OSTREL_LANE_SHEET")) {
        image.save(path);
    }
    const int mPx = ostrel_test::lightTheme().getmPx();
    for (const auto& lane : stack.waveLanes) {
        EXPECT_GT(waveShown(image, *lane), lane->view->width() / 2)
            << lane->waves.front()->name << " is drawn across its view";
        EXPECT_GE(lane->yLabels.size(), 3u) << "value labels";
        EXPECT_EQ(lane->currentGroove->group->isVisible(), true);
    }
    // The grids show on every lane: the lines of the time grid run through the whole height of the signal lanes.
    const QColor groove =
        dynamic_cast<QtColorAsset*>(ostrel_test::lightTheme().getColor("wave_studio_groove"))->getColor();
    for (const auto& lane : stack.waveLanes) {
        const QRect viewArea(lane->view->mapTo(stack.column.get(), QPoint(0, 0)), lane->view->size());
        EXPECT_GT(pixelsOf(image, viewArea, groove), viewArea.height() + viewArea.width() / 2);
    }
    // The ruler's origin label sits on a round time in view and reads it.
    wave_viewer::TimeLane& ruler = *stack.timeLane;
    const double centre = ruler.getXFromViewPort(0.5 * ruler.getViewWidth());
    const int decade = static_cast<int>(ruler.currentGroove - &ruler.grooves[0]);
    const double origin = wave_viewer::timeGridOrigin(centre, decade);
    EXPECT_EQ(ruler.currentGroove->zeroLabel->text().toStdString(), wave_viewer::timeToStr(origin, false));
    const double originX = ruler.view->mapFromScene(QPointF(stack.factory.xAxis->toPixel(origin), 0)).x();
    EXPECT_GE(originX, 0);
    EXPECT_LT(originX, ruler.getViewWidth());
    EXPECT_EQ(stack.timeLane->widget->height(), 5 * mPx);
}

// Deep in the zoom at the end of a long recording the samples are still drawn where they belong: each is laid out
// from its chunk's own first point, so single-precision drawing does not move it.
TEST(LaneSheet, DeepZoomAtTheEndOfALongRecordingDrawsTheSamplesInPlace) {
    lane_stack::Stack stack(waveviewer_test::makeLog(1, 2000001, 1e-3), 1000);
    wave_viewer::TimeLane& ruler = *stack.timeLane;
    wave_viewer::WaveLane& lane = *stack.waveLanes.front();
    ruler.setZoomIndex(ruler.getZoomIndex() + 30, 0);
    ruler.setCenter(1999.9);
    ruler.updateGrooves();
    lane.syncTo(&ruler);
    lane.fitY();
    const auto& wave = *lane.waves.front();
    ASSERT_EQ(wave.currentLevel, 0) << "the raw samples";

    const QRect viewArea(lane.view->mapTo(stack.column.get(), QPoint(0, 0)), lane.view->size());
    const QColor colour = dynamic_cast<QtColorAsset*>(ostrel_test::lightTheme().getColor(wave.colorName))->getColor();
    QImage image;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        image = stack.column->screen()->grabWindow(stack.column->winId()).toImage();
        return pixelsOf(image, viewArea, colour) > 0;
    }));
    if (const char* path = std::getenv("OSTREL_LANE_SHEET")) {
        image.save(QString::fromLocal8Bit(path) + ".deep.png");
    }
    // Every sample in view is drawn within two pixels of where the view puts it.
    const auto& times = wave.wave->times;
    const auto& values = wave.wave->values;
    int checked = 0;
    for (std::size_t i = 1999000; i < times.size(); ++i) {
        const QPointF scene(stack.factory.xAxis->toPixel(times[i]), wave.yAxis->toPixel(values[i]));
        const QPoint at = lane.view->mapFromScene(scene) + viewArea.topLeft();
        if (!viewArea.adjusted(3, 3, -3, -3).contains(at)) {
            continue;
        }
        bool near = false;
        for (int dy = -2; dy <= 2 && !near; ++dy) {
            for (int dx = -2; dx <= 2 && !near; ++dx) {
                near = image.pixelColor(at + QPoint(dx, dy)).rgb() == colour.rgb();
            }
        }
        EXPECT_TRUE(near) << "sample " << i << " at " << at.x() << ", " << at.y();
        ++checked;
    }
    EXPECT_GT(checked, 10);
}
