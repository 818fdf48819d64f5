// Include before any Qt header (see LogFixture.h).
#include "LogFixture.h"

#include "DrawnColumns.h"
#include "FitChecks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsPathItem>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/ScriptedAccessoryBuilder.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/qt/QtWaveViewer.h"
#include "waveviewer/qt/QtWaveViewerFactory.h"
#include "widgets/qt/LightThemeManager.h"

using wave_viewer::WaveLane;
using waveviewer_test::drawnColumns;

// A log of 18 signals of 1.25 x 10^8 samples each, a microsecond apart: 2.25 x 10^9 values, 125 s. The time axis is
// laid out as the log tab lays it out for that log (its pixels reach past 2^31); the lane's wave is a small one of the
// same 125 s, so that no gigabytes are needed to draw at those coordinates.
TEST(LargeLog, AViewOfBillionsOfValuesOpensOnTheWholeRecordingAndDrawsEachColumnsRange) {
    constexpr double samplesPerSignal = 1.25e8;
    constexpr double signals = 18.0;
    constexpr double period = 1e-6;
    constexpr double end = (samplesPerSignal - 1.0) * period;
    auto canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    const double tabChunkSpan = period * 30000.0 / signals / 3.0;
    std::shared_ptr<wave_viewer::AxisAdapter> xAxis = wave_viewer::makeTimeAxis(canvas, tabChunkSpan, 1.1, 3.0, end);
    ASSERT_GT(xAxis->toPixel(end), 2147483648.0);

    // 20001 samples over the same 125 s, alternating about a slow ramp: a band in every column.
    constexpr std::size_t drawn = 20001;
    const double drawnPeriod = end / static_cast<double>(drawn - 1);
    std::vector<double> times(drawn);
    std::vector<double> values(drawn);
    for (std::size_t i = 0; i < drawn; ++i) {
        times[i] = static_cast<double>(i) * drawnPeriod;
        values[i] = times[i] / end + (i % 2 == 0 ? 0.5 : -0.5) * (1.0 + 0.5 * std::sin(0.1 * times[i]));
    }
    auto log = std::make_unique<Log>();
    log->signals.push_back({"band", "V", LogColumn(times), LogColumn(values)});
    log->updateTiming();

    ostrel_test::ScriptedAccessoryBuilder builder;
    QtWaveViewerFactory factory;
    factory.log = log.get();
    factory.canvas = canvas;
    factory.assetManager = &ostrel_test::lightTheme();
    factory.setUpAxes();
    factory.xAxis = xAxis;
    QtWaveViewer viewer(&ostrel_test::lightTheme(), xAxis, &builder);
    viewer.addWave(factory.createWave(log->signals[0]), "wave_studio_red");
    viewer.fitWhenSized();
    auto* root = static_cast<QWidget*>(viewer.getShowable());
    root->resize(1000, 400);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !viewer.refitQueued && viewer.fittedWidth > 0.0 && viewer.fittedWidth == viewer.timeLane.getViewWidth();
    }));

    EXPECT_TRUE(waveviewer_test::showsFitOf(viewer.timeLane, end));
    WaveLane& lane = *viewer.waveLanes.front();
    ASSERT_TRUE(waveviewer_test::showsFitOf(lane, end));

    // Each column with samples draws their range, to a hundredth of the signal's span.
    const std::vector<std::pair<double, double>> columns = drawnColumns(lane);
    int checked = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const double t0 = lane.getXFromViewPort(static_cast<double>(c));
        const double t1 = lane.getXFromViewPort(static_cast<double>(c) + 1.0);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (std::size_t i = 0; i < drawn; ++i) {
            if (times[i] >= t0 && times[i] < t1) {
                low = std::min(low, values[i]);
                high = std::max(high, values[i]);
            }
        }
        if (!(high > low)) {
            continue;
        }
        ++checked;
        EXPECT_NEAR(columns[c].first, low, 0.01) << "column " << c << " at " << t0 << " s";
        EXPECT_NEAR(columns[c].second, high, 0.01) << "column " << c << " at " << t0 << " s";
    }
    EXPECT_GT(checked, 600);
}
