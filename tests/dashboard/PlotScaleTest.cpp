#include "dashboard/PlotScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace {

constexpr double kScaleNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlotScale, GridStepRoundsToOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double min, max, height, mPx, step;
    };
    for (const Case& c : std::vector<Case>{
             {0, 1, 300, 10, 0.2},    // n 6, raw 0.1667, factor 2
             {-3, 17, 300, 10, 5},    // raw 3.33, factor 5
             {0, 7.5, 50, 10, 10},    // n 1, raw 7.5
             {0, 1.49, 50, 10, 1},    // raw 1.49
             {0, 0.04, 50, 10, 0.05}, // raw 0.04
             {0, 2.5, 50, 10, 2},     // raw 2.5
             {5, 5, 300, 10, 0.2},    // empty range steps as max(1, 0.5) = 1
             {-50, -50, 300, 10, 1},  // empty range steps as |0.1 x -50| = 5
             {0, 1, 20, 10, 1},       // below 5 mPx of height: still one interval
         }) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "] H " << c.height);
        EXPECT_NEAR(plot::gridStep(c.min, c.max, c.height, c.mPx), c.step, c.step * 1e-12);
    }
    EXPECT_FALSE(std::isfinite(plot::gridStep(1, 0, 300, 10)));
}

TEST(PlotScale, GridLinesRunFromTheFirstMultipleInTheRangeUpToMaxInclusive) {
    const std::vector<double> unit = plot::gridLineValues(0, 1, 0.2);
    ASSERT_EQ(unit.size(), 6u);
    for (std::size_t i = 0; i < unit.size(); ++i) {
        EXPECT_NEAR(unit[i], 0.2 * static_cast<double>(i), 1e-12);
    }
    // A line, and with it a label, stands only within the range: none below min, none above max.
    struct Case {
        double min, max, step;
        std::vector<double> lines;
    };
    for (const Case& c : std::vector<Case>{
             {-5, 5, 2, {-4, -2, 0, 2, 4}},
             {-3, 17, 5, {0, 5, 10, 15}},
             {-5, 5, 1, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}},
             {2.5, 9.9, 2, {4, 6, 8}},
             {-9.9, -2.5, 2, {-8, -6, -4}},
             {-1e6, 1e6, 5e5, {-1e6, -5e5, 0, 5e5, 1e6}},
         }) {
        EXPECT_EQ(plot::gridLineValues(c.min, c.max, c.step), c.lines)
            << c.min << " .. " << c.max << " step " << c.step;
    }
    // A bound that is a multiple of the step but for the last place of the division keeps its line.
    for (const double min : {0.3, 0.7, 1.1, -0.3, 0.9}) {
        const std::vector<double> lines = plot::gridLineValues(min, min + 1, 0.1);
        ASSERT_FALSE(lines.empty()) << min;
        EXPECT_NEAR(lines.front(), min, 1e-12) << min;
        EXPECT_GE(lines.front(), min - 1e-12) << min;
    }
    // No step, no lines: a negative range, or bounds that are not numbers.
    EXPECT_TRUE(plot::gridLineValues(1, 0, plot::gridStep(1, 0, 300, 10)).empty());
    EXPECT_TRUE(plot::gridLineValues(kScaleNaN, 1, 0.2).empty());
}

TEST(PlotScale, GridWalkEndsWhenTheStepIsBelowTheLastPlace) {
    // Where adding the step no longer changes the value, the walk stops there, well before the cap.
    struct Walk {
        double min, max, step;
        std::vector<double> lines;
    };
    for (const Walk& w : std::vector<Walk>{
             // the step is below the last place of the first line already (1e17 is a multiple of 16)
             {1e17, 1e17 + 64, 1.0, {1e17}},
             {-1e15, -1e15 + 0.25, 0.01, {-1e15}},
             // at 2^53 a step of 1 stops changing the value: five lines, then the end
             {9007199254740988.0,
              9007199254741092.0,
              1.0,
              {9007199254740988.0, 9007199254740989.0, 9007199254740990.0, 9007199254740991.0, 9007199254740992.0}},
         }) {
        EXPECT_EQ(plot::gridLineValues(w.min, w.max, w.step), w.lines) << w.min << " step " << w.step;
    }

    struct Case {
        double min, max;
    };
    for (const Case& c : std::vector<Case>{
             {1.0, 1.0000000000000002},
             {1e9, 1e9 + 1e-6},
             {-1e15, -1e15 + 0.25},
             {-1e300, 1e300},
         }) {
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
        const double step = plot::gridStep(c.min, c.max, 300, 10);
        const std::vector<double> lines = plot::gridLineValues(c.min, c.max, step);
        EXPECT_GE(lines.size(), 1u);
        EXPECT_LE(lines.size(), plot::kMaxGridLines);
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    }
    // A step far below the range is capped rather than walked.
    EXPECT_EQ(plot::gridLineValues(0, 1, 1e-9).size(), plot::kMaxGridLines);
}

TEST(PlotScale, WindowStartsATimeSpanBeforeTheNewestSample) {
    std::deque<double> times;
    for (int i = 0; i <= 100; ++i) {
        times.push_back(0.1 * i);
    }
    const plot::TimeWindow two = plot::timeWindow(times, 2.0);
    EXPECT_DOUBLE_EQ(two.tEnd, 10.0);
    EXPECT_DOUBLE_EQ(two.t0, 8.0);
    EXPECT_GE(times[two.first], 8.0 - 1e-9);
    EXPECT_LT(times[two.first - 1], 8.0);
    for (double span : {0.0, -1.0}) {
        const plot::TimeWindow whole = plot::timeWindow(times, span);
        EXPECT_EQ(whole.first, 0u);
        EXPECT_EQ(whole.t0, 0.0);
    }
    const plot::TimeWindow wide = plot::timeWindow(times, 50.0);
    EXPECT_EQ(wide.first, 0u);
    EXPECT_DOUBLE_EQ(wide.t0, -40.0);
}

TEST(PlotScale, EmptyRangeWidensByOneEachWay) {
    double min = 5, max = 5;
    EXPECT_TRUE(plot::widenEmptyRange(min, max));
    EXPECT_EQ(min, 4.0);
    EXPECT_EQ(max, 6.0);
    EXPECT_FALSE(plot::widenEmptyRange(min, max));
    EXPECT_EQ(min, 4.0);
}

TEST(PlotScale, CurvePointsMapTheWindowOntoTheArea) {
    const std::deque<double> times{0, 2, 4, 6, 8, 9, 10};
    const std::deque<double> values{0, 0, 0, 0, 0.25, kScaleNaN, 1.0};
    std::vector<plot::Point> points;
    const plot::CurveFrame frame{200, 100, 0, 1};

    plot::curvePoints(times, values, plot::timeWindow(times, 2.0), frame, true, points);
    // t = 8 at the left edge, t = 10 at the right; the NaN sample is left out.
    EXPECT_EQ(points, (std::vector<plot::Point>{{0, 75}, {200, 0}}));

    plot::curvePoints(times, values, plot::timeWindow(times, 0.0), frame, true, points);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points.front(), (plot::Point{0, 100}));
    EXPECT_EQ(points[1], (plot::Point{40, 100}));
    EXPECT_EQ(points.back(), (plot::Point{200, 0}));

    // Every sample at one time: a vertical stroke at the right edge.
    const std::deque<double> same{3, 3};
    plot::curvePoints(same, std::deque<double>{0, 1}, plot::timeWindow(same, 0.0), frame, true, points);
    EXPECT_EQ(points, (std::vector<plot::Point>{{200, 100}, {200, 0}}));
}

TEST(PlotScale, DecimationKeepsEachColumnsFirstExtremesAndLastInTimeOrder) {
    // 1,000 samples per column over 10 columns: a ramp with one spike up and one down per column.
    std::deque<double> times, values;
    const int perColumn = 1000, columns = 10;
    for (int i = 0; i < perColumn * columns; ++i) {
        times.push_back(i);
        const int k = i % perColumn;
        values.push_back(k == 300 ? 0.9 : k == 700 ? 0.1 : 0.5 + 0.0001 * (k % 7));
    }
    const plot::CurveFrame frame{static_cast<double>(columns), 100, 0, 1};
    const plot::TimeWindow window = plot::timeWindow(times, 0.0);
    std::vector<plot::Point> full, reduced;
    plot::curvePoints(times, values, window, frame, false, full);
    plot::curvePoints(times, values, window, frame, true, reduced);
    EXPECT_EQ(full.size(), times.size());
    EXPECT_LE(reduced.size(), plot::kPointsPerColumn * (columns + 1));

    // Per column: the same first and last point and the same extremes as the full curve, in time order.
    for (int c = 0; c <= columns; ++c) {
        std::vector<plot::Point> a, b;
        std::copy_if(full.begin(), full.end(), std::back_inserter(a),
                     [c](const plot::Point& p) { return static_cast<int>(std::floor(p.x)) == c; });
        std::copy_if(reduced.begin(), reduced.end(), std::back_inserter(b),
                     [c](const plot::Point& p) { return static_cast<int>(std::floor(p.x)) == c; });
        ASSERT_EQ(a.empty(), b.empty());
        if (a.empty()) {
            continue;
        }
        SCOPED_TRACE(c);
        EXPECT_EQ(a.front(), b.front());
        EXPECT_EQ(a.back(), b.back());
        const auto byY = [](const plot::Point& p, const plot::Point& q) { return p.y < q.y; };
        EXPECT_EQ(std::min_element(a.begin(), a.end(), byY)->y, std::min_element(b.begin(), b.end(), byY)->y);
        EXPECT_EQ(std::max_element(a.begin(), a.end(), byY)->y, std::max_element(b.begin(), b.end(), byY)->y);
        EXPECT_TRUE(
            std::is_sorted(b.begin(), b.end(), [](const plot::Point& p, const plot::Point& q) { return p.x < q.x; }));
    }

    // Few samples per column are drawn as they are.
    std::deque<double> fewTimes(times.begin(), times.begin() + 30), fewValues(values.begin(), values.begin() + 30);
    plot::curvePoints(fewTimes, fewValues, plot::timeWindow(fewTimes, 0.0), frame, true, reduced);
    EXPECT_EQ(reduced.size(), 30u);
}

} // namespace
