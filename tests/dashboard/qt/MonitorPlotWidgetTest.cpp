#include "dashboard/qt/MonitorPlotWidget.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "dashboard/PlotScale.h"
#include "model/signals/PlotHistoryBudget.h"

#include "dashboard/qt/DashboardTestSupport.h"

namespace {

int plotmPx() {
    return dashboard_test::lightTheme().getmPx();
}

class MonitorPlotCard : public testing::Test {
protected:
    void make(float width, float height, bool labels = true) {
        auto attributes = std::make_unique<WidgetAttributes>();
        attributes->width = width;
        attributes->height = height;
        card = std::make_unique<MonitorPlotWidget>(dashboard_test::lightTheme(), std::move(attributes), labels);
        window = std::make_unique<QWidget>();
        window->setGeometry(60, 60, 900, 700);
        card->container()->setParent(window.get());
        card->container()->move(10, 10);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The whole card, title and plot, painted as it stands.
    QImage grabCard() { return card->container()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    static TimedSignalBuffer ramp(int count) {
        TimedSignalBuffer buffer;
        buffer.name = "ramp";
        for (int i = 0; i < count; ++i) {
            buffer.times.push_back(i * 0.01);
            buffer.values.push_back(0.5 + 0.4 * std::sin(i * 0.05));
        }
        return buffer;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<MonitorPlotWidget> card;
};

TEST_F(MonitorPlotCard, IsATitledFrameOverAPlotOfTheAttributesSize) {
    make(40, 30);
    const int w = 40 * plotmPx(), h = 30 * plotmPx(), title = 4 * plotmPx();
    EXPECT_EQ(card->getShowable(), card->container());
    EXPECT_EQ(card->container()->objectName(), "MonitorPlotContainer");
    EXPECT_EQ(card->container()->size(), QSize(w, h));
    EXPECT_EQ(card->titleLabel()->geometry(), QRect(0, 0, w, title));
    EXPECT_EQ(card->titleLabel()->text(), "...");
    EXPECT_EQ(card->plotWidget()->objectName(), "MonitorPlotGraphicsBox");
    EXPECT_EQ(card->plotWidget()->geometry(), QRect(0, title, w, h - title));
    // The plot starts with [0, 1] over one second, its grid drawn at its first resize.
    EXPECT_EQ(card->plotWidget()->min, 0.0);
    EXPECT_EQ(card->plotWidget()->max, 1.0);
    EXPECT_EQ(card->plotWidget()->timeSpan, 1.0);
    EXPECT_GT(card->plotWidget()->gridItemList().size(), 11);
    EXPECT_TRUE(card->plotWidget()->curveItem()->path().isEmpty());
}

TEST_F(MonitorPlotCard, TitleNamesTheSignalAndTheTimeSpan) {
    make(40, 30);
    card->setTimeSpan(10);
    EXPECT_EQ(card->titleLabel()->text(), "... (10.0s)");
    EXPECT_EQ(card->plotWidget()->timeSpan, 10.0);
    card->setSignalName("");
    EXPECT_EQ(card->titleLabel()->text(), " (10.0s)");
    card->setSignalName("motor_current");
    card->setTimeSpan(0.25);
    EXPECT_EQ(card->titleLabel()->text(), "motor_current (0.2s)");
}

// A plot on screen given a span no plot takes, or no number at all, shows and keeps the longest it takes, and its
// copy of the history stays within the budget however much its source holds.
TEST_F(MonitorPlotCard, AHugeTimeSpanKeepsThePlotWithinItsBudget) {
    using namespace ostrel::plot_history;
    make(40, 30);
    card->setTimeSpan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(card->plotWidget()->timeSpan, kMaxTimeSpan);
    card->setTimeSpan(1e300);
    EXPECT_EQ(card->plotWidget()->timeSpan, kMaxTimeSpan);
    EXPECT_EQ(card->titleLabel()->text(), "... (100.0s)");

    // A source that keeps every sample it was given, beyond what a plot may hold, and goes on growing.
    TimedSignalBuffer source;
    source.name = "unbounded";
    const auto grow = [&source](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto k = static_cast<double>(source.times.size());
            source.times.push_back(k / kStatusSampleRate);
            source.values.push_back(std::fmod(k, 7.0));
        }
    };
    grow(kMaxSamples + 500);
    for (int refresh = 0; refresh < 3; ++refresh) {
        SCOPED_TRACE(refresh);
        card->setBuffer(source);
        const TimedSignalBuffer& held = card->plotWidget()->buffer;
        ASSERT_EQ(held.times.size(), kMaxSamples);
        ASSERT_EQ(held.values.size(), kMaxSamples);
        EXPECT_LE(held.times.size() * kBytesPerSample, kBudgetBytes);
        // The newest samples, in their places.
        EXPECT_EQ(held.times.back(), source.times.back());
        EXPECT_EQ(held.times.front(), source.times[source.times.size() - kMaxSamples]);
        EXPECT_EQ(held.values.front(), source.values[source.values.size() - kMaxSamples]);
        grow(1000);
    }
}

TEST_F(MonitorPlotCard, RangeComesFromTheCardsBoundsAfterThePlotWidenedIt) {
    make(40, 30);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    card->setMin(5);
    card->setMax(5);
    EXPECT_EQ(card->plotWidget()->min, 4.0);
    EXPECT_EQ(card->plotWidget()->max, 6.0);
    EXPECT_EQ(card->getMin(), 5.0);
    EXPECT_EQ(card->getMax(), 5.0);
    card->setMin(0);
    EXPECT_EQ(card->plotWidget()->min, 0.0);
    EXPECT_EQ(card->plotWidget()->max, 5.0);
}

TEST_F(MonitorPlotCard, KeepsItsOwnCopyOfTheHistoryAndDrawsItAtOnce) {
    make(40, 30);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    const QPainterPath drawn = card->plotWidget()->curveItem()->path();
    EXPECT_EQ(drawn.elementCount(), 100);
    buffer.values.assign(100, 0.0);
    buffer.name = "changed";
    EXPECT_EQ(card->plotWidget()->buffer.name, "ramp");
    EXPECT_NE(card->plotWidget()->buffer.values, buffer.values);

    // An empty or inconsistent buffer keeps the curve.
    TimedSignalBuffer empty;
    card->setBuffer(empty);
    EXPECT_EQ(card->plotWidget()->curveItem()->path(), drawn);
    buffer.times.pop_back();
    card->setBuffer(buffer);
    EXPECT_EQ(card->plotWidget()->curveItem()->path(), drawn);
}

// A unit's rolling history as the monitor hands it over: noise on a slow sine, with spikes and runs of samples
// that are not numbers, at 50 kHz, kept to the newest 0.8 s.
class RollingHistory {
public:
    void advance(int samples) {
        for (int k = 0; k < samples; ++k, ++count) {
            const double t = static_cast<double>(count) / 50000.0;
            double v = std::sin(2 * M_PI * 2 * t) + std::normal_distribution<double>(0.0, 0.05)(rng);
            if (count % 4999 == 0) {
                v = 1.4;
            } else if (count % 17011 < 40) {
                v = std::numeric_limits<double>::quiet_NaN();
            }
            appendToSignalBuffer(buffer, configuration, full, v, t);
        }
    }
    // What the unit's snapshot gives: a fresh copy of the window.
    TimedSignalBuffer snapshot() const { return buffer; }
    const TimedSignalBuffer& history() const { return buffer; }

private:
    SignalBufferConfiguration configuration{"wave", "wave", 0.8, true};
    TimedSignalBuffer buffer;
    bool full = false;
    long count = 0;
    std::mt19937 rng{11};
};

// The curve a plot draws must be, point for point, the reduction of the whole window of the history it was handed.
std::vector<plot::Point> fullReduction(const PlotWidget& plot, const TimedSignalBuffer& history) {
    const double w = plot.width();
    std::vector<plot::Point> points;
    plot::curvePoints(history.times, history.values, plot::slidingWindow(history.times, plot.timeSpan, w),
                      {w, static_cast<double>(plot.height()), plot.min, plot.max}, true, points);
    return points;
}

} // namespace

namespace plot {
// Points print as (x, y) in failure messages.
void PrintTo(const Point& p, std::ostream* out) {
    *out << "(" << p.x << ", " << p.y << ")";
}
} // namespace plot

namespace {

std::vector<plot::Point> drawn(const PlotWidget& plot) {
    const QPainterPath path = plot.curveItem()->path();
    std::vector<plot::Point> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        points.push_back({path.elementAt(i).x, path.elementAt(i).y});
    }
    return points;
}

TEST_F(MonitorPlotCard, RefreshesTakeInWhatIsNewAndDrawTheFullReductionOfTheWindow) {
    make(60, 40, false);
    card->setTimeSpan(0.5);
    card->setMin(-1.5);
    card->setMax(1.5);
    PlotWidget& plot = *card->plotWidget();
    RollingHistory unit;
    const auto refresh = [&](int newSamples) {
        unit.advance(newSamples);
        TimedSignalBuffer snapshot = unit.snapshot();
        card->setBuffer(snapshot);
    };
    const auto reducedSize = [&] { return plot::kPointsPerColumn * static_cast<std::size_t>(plot.width() + 1); };

    // The window fills, then slides: samples leave the plot's half second, and later the history's 0.8 s. Ticks
    // bring any number of samples, none at all too.
    for (const int arriving : {20000, 1, 7, 2500, 0, 3333, 2500, 15000, 1950, 1950, 1950, 2}) {
        SCOPED_TRACE(arriving);
        refresh(arriving);
        const std::vector<plot::Point> curve = drawn(plot);
        ASSERT_EQ(curve, fullReduction(plot, unit.history()));
        EXPECT_LE(curve.size(), reducedSize());
    }
    EXPECT_EQ(plot.buffer.times, unit.history().times);
    // Only the first refresh reduced a whole window; every other one took in what was new.
    EXPECT_EQ(plot.columnRebuilds(), 1u);
    // A tick that brings more than the whole history has nothing to go on from.
    refresh(45000);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    EXPECT_EQ(plot.columnRebuilds(), 2u);

    // Another range places the same columns anew.
    card->setMin(-3);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    refresh(1950);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    EXPECT_EQ(plot.columnRebuilds(), 2u);

    // Another width cuts the time axis anew, once; so does another time span.
    plot.setFixedWidth(plot.width() - 37);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    refresh(1950);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    EXPECT_EQ(plot.columnRebuilds(), 3u);
    card->setTimeSpan(0.3);
    EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    for (const int arriving : {1950, 5, 12000}) {
        SCOPED_TRACE(arriving);
        refresh(arriving);
        EXPECT_EQ(drawn(plot), fullReduction(plot, unit.history()));
    }
    EXPECT_EQ(plot.columnRebuilds(), 4u);
    EXPECT_LE(drawn(plot).size(), reducedSize());

    // A history that does not go on from the last one (the unit started again) is taken whole.
    RollingHistory again;
    again.advance(30000);
    TimedSignalBuffer restarted = again.snapshot();
    card->setBuffer(restarted);
    EXPECT_EQ(drawn(plot), fullReduction(plot, again.history()));
    EXPECT_EQ(plot.buffer.times, again.history().times);
}

TEST_F(MonitorPlotCard, ValueAndUnitsChangeNoPixelAndNothingIsReported) {
    make(40, 30);
    card->setSignalName("wave");
    card->setTimeSpan(1.0);
    TimedSignalBuffer buffer = ramp(100);
    card->setBuffer(buffer);
    int reports = 0;
    card->registerCallback([&](double) { ++reports; });
    const QImage before = grabCard();
    ASSERT_FALSE(before.isNull());
    card->setValue(3);
    card->setValueStr("0.5 A");
    card->setSignalUnits("A");
    const QImage after = grabCard();
    EXPECT_EQ(before, after);
    EXPECT_EQ(card->getValue(), 0.5);
    EXPECT_EQ(reports, 0);
}

TEST_F(MonitorPlotCard, ACardLowerThanItsTitleHasAnEmptyPlot) {
    make(20, 2);
    EXPECT_EQ(card->plotWidget()->height(), 0);
    TimedSignalBuffer buffer = ramp(10);
    card->setBuffer(buffer);
    card->setMin(-1);
    SUCCEED();
}

} // namespace
