#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "waveviewer/levels/ColumnPoints.h"

using wave_viewer::ChunkPoints;
using wave_viewer::ColumnGrid;
using wave_viewer::Wave;
using wave_viewer::WaveTimes;

namespace {

struct Line {
    std::vector<double> xs;
    std::vector<double> ys;
};

// The lowest and highest y of the line over x in [from, to]; infinite bounds where it does not pass. Its x never
// decreases.
std::pair<double, double> lineRange(const Line& line, double from, double to) {
    std::pair<double, double> range{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const auto add = [&range](double y) {
        range.first = std::min(range.first, y);
        range.second = std::max(range.second, y);
    };
    const auto after = std::upper_bound(line.xs.begin(), line.xs.end(), from);
    const std::size_t start = after == line.xs.begin() ? 0 : static_cast<std::size_t>(after - line.xs.begin()) - 1;
    for (std::size_t i = start; i + 1 < line.xs.size() && line.xs[i] <= to; ++i) {
        const double x0 = line.xs[i];
        const double x1 = line.xs[i + 1];
        const double left = std::max(from, std::min(x0, x1));
        const double right = std::min(to, std::max(x0, x1));
        if (right < left) {
            continue;
        }
        for (const double x : {left, right}) {
            add(x1 == x0 ? line.ys[i] : line.ys[i] + (line.ys[i + 1] - line.ys[i]) * (x - x0) / (x1 - x0));
        }
        if (x1 == x0) {
            add(line.ys[i + 1]);
        }
    }
    return range;
}

// A noisy recording with a spike now and then and a gap of a second in the middle, sampled every millisecond.
Wave noisyRecording(std::size_t n) {
    std::vector<double> times(n);
    std::vector<double> values(n);
    std::mt19937 random(11);
    for (std::size_t i = 0; i < n; ++i) {
        times[i] = 1000.0 + static_cast<double>(i) * 1e-3 + (i >= n / 2 ? 1.0 : 0.0);
        const double noise = static_cast<double>(random() % 1000) / 1000.0 - 0.5;
        values[i] = std::sin(0.002 * static_cast<double>(i)) + 0.2 * noise + (random() % 997 == 0 ? 3.0 : 0.0);
    }
    Wave wave;
    wave.times = WaveTimes(LogColumn(std::move(times)), 1000.0);
    wave.values = LogColumn(std::move(values));
    wave.samplingTime = 1e-3;
    return wave;
}

} // namespace

TEST(ColumnPoints, EachColumnCoversWhatTheLineThroughAllItsSamplesCovers) {
    const Wave wave = noisyRecording(60000);
    const wave_viewer::ValueExtremes extremes(wave.values);
    wave_viewer::AxisAdapter x;
    x.scale = 1000.0; // a pixel a millisecond at zoom 1
    wave_viewer::AxisAdapter y;
    y.inverted = true;
    y.negate = true;
    y.scale = 50.0;
    Line all;
    for (std::size_t i = 0; i < wave.size(); ++i) {
        all.xs.push_back(x.toPixel(wave.times[i]));
        all.ys.push_back(y.toPixel(wave.values[i]));
    }
    const double end = wave.times.back();
    struct Case {
        double columnWidth; // seconds
        double origin;
        double from, to; // the window
        std::size_t first, last;
    };
    const Case cases[] = {
        {0.5, 0.0, -1.0, end + 1.0, 0, 59999},        // hundreds of samples a column, the whole recording
        {0.0371, 0.013, 10.0, 40.0, 0, 59999},        // tens, within a window
        {0.0371, 0.013, 10.0, 40.0, 12000, 33333},    // a chunk's part of it
        {0.0011, 20.0004, 19.0, 21.5, 0, 59999},      // about one
        {0.0002, 30.00005, 30.0, 31.9, 29000, 31000}, // less than one, across the gap
        {3.3, -1.0, -100.0, 100.0, 0, 59999},         // thousands
    };
    for (const Case& c : cases) {
        const ColumnGrid grid{c.origin, c.columnWidth};
        const ChunkPoints points = wave_viewer::columnPoints(wave, extremes, c.first, c.last, grid, c.from, c.to, x, y);
        ASSERT_GE(points.xs.size(), 2u) << c.columnWidth;
        Line drawn;
        for (std::size_t p = 0; p < points.xs.size(); ++p) {
            drawn.xs.push_back(points.originX + points.xs[p]);
            drawn.ys.push_back(points.ys[p]);
        }
        // No point beyond the window, nor beyond the chunk's samples.
        const double leftmost = std::max(x.toPixel(c.from), all.xs[c.first]);
        const double rightmost = std::min(x.toPixel(c.to), all.xs[c.last]);
        EXPECT_GE(drawn.xs.front(), leftmost - 1e-6) << c.columnWidth;
        EXPECT_LE(drawn.xs.back(), rightmost + 1e-6) << c.columnWidth;
        // Every column between those ends: the same range as the line through all the samples.
        const double pixel = x.scale * c.columnWidth;
        const double firstColumn = std::ceil((leftmost - x.toPixel(c.origin)) / pixel);
        const double lastColumn = std::floor((rightmost - x.toPixel(c.origin)) / pixel) - 1.0;
        ASSERT_LT(firstColumn, lastColumn) << c.columnWidth;
        std::size_t columns = 0;
        int wrong = 0;
        for (double j = firstColumn; j <= lastColumn; ++j) {
            const double from = x.toPixel(c.origin) + j * pixel;
            const auto want = lineRange(all, from, from + pixel);
            const auto got = lineRange(drawn, from, from + pixel);
            ++columns;
            if (std::abs(got.first - want.first) > 1e-6 || std::abs(got.second - want.second) > 1e-6) {
                if (++wrong <= 3) {
                    ADD_FAILURE() << "columns of " << c.columnWidth << " s, column " << j << ": drawn [" << got.first
                                  << ", " << got.second << "], all samples [" << want.first << ", " << want.second
                                  << "]";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "columns of " << c.columnWidth << " s";
        // At most four points a column, however many samples it holds.
        EXPECT_LE(points.xs.size(), 4 * columns + 16) << c.columnWidth;
    }
}

TEST(ColumnPoints, NothingWhereFewerThanTwoSamplesTakePart) {
    const Wave wave = noisyRecording(100);
    const wave_viewer::ValueExtremes extremes(wave.values);
    const wave_viewer::AxisAdapter x;
    const wave_viewer::AxisAdapter y;
    const ColumnGrid grid{0.0, 0.01};
    EXPECT_TRUE(wave_viewer::columnPoints(wave, extremes, 5, 5, grid, -1.0, 1.0, x, y).xs.empty());
    EXPECT_TRUE(wave_viewer::columnPoints(wave, extremes, 0, 99, grid, 5.0, 6.0, x, y).xs.empty()) << "after the end";
    EXPECT_TRUE(wave_viewer::columnPoints(wave, extremes, 0, 99, ColumnGrid{0.0, 0.0}, -1.0, 1.0, x, y).xs.empty());
    EXPECT_EQ(wave_viewer::columnPoints(wave, extremes, 0, 99, grid, 0.0304, 0.0305, x, y).xs.size(), 2u)
        << "a window between two samples: the line across it";
}

TEST(ColumnPoints, WithinAWindowKeepOneSampleEitherSideMovedOntoItsEdges) {
    // A value that doubles its time, with a gap from 4 s to 20 s; 10 pixels per second, value v at y = -v. Columns of
    // a millisecond: each sample one of its own.
    const std::vector<double> times = {0, 1, 2, 3, 4, 20, 21, 22};
    std::vector<double> values;
    for (const double t : times) {
        values.push_back(2.0 * t);
    }
    Wave wave;
    wave.times = WaveTimes(LogColumn(times), 0.0);
    wave.values = LogColumn(values);
    wave.samplingTime = 1.0;
    const wave_viewer::ValueExtremes extremes(wave.values);
    const ColumnGrid grid{0.0, 1e-3};
    wave_viewer::AxisAdapter x;
    x.scale = 10.0;
    wave_viewer::AxisAdapter y;
    y.inverted = true;
    y.negate = true;
    y.scale = 1.0;
    const double inf = std::numeric_limits<double>::infinity();
    using Points = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        std::size_t first, last; // the chunk's samples
        double from;
        double to;
        Points points; // in scene pixels; none when the chunk shows nothing in the window
    };
    const Case cases[] = {
        {"inside, both neighbours cut at the edges", 0, 7, 1.5, 2.5, {{15, -3}, {20, -4}, {25, -5}}},
        {"within a gap: the line across it, cut at both edges", 0, 7, 10.0, 12.0, {{100, -20}, {120, -24}}},
        {"ends on samples: nothing to cut",
         0,
         7,
         0.0,
         22.0,
         {{0, 0}, {10, -2}, {20, -4}, {30, -6}, {40, -8}, {200, -40}, {210, -42}, {220, -44}}},
        {"unbounded: the whole chunk", 2, 6, -inf, inf, {{20, -4}, {30, -6}, {40, -8}, {200, -40}, {210, -42}}},
        {"no neighbour taken from outside the chunk", 2, 6, 0.0, 2.5, {{20, -4}, {25, -5}}},
        {"before the chunk", 2, 6, -5.0, 1.5, {}},
        {"before the wave", 0, 7, -5.0, -1.0, {}},
        {"after the wave", 0, 7, 30.0, 40.0, {}},
        {"not a window", 0, 7, std::nan(""), 3.0, {}},
    };
    for (const Case& c : cases) {
        const ChunkPoints drawn = wave_viewer::columnPoints(wave, extremes, c.first, c.last, grid, c.from, c.to, x, y);
        ASSERT_EQ(drawn.xs.size(), c.points.size()) << c.what;
        if (drawn.xs.empty()) {
            continue;
        }
        EXPECT_EQ(drawn.xs.front(), 0.0) << c.what << ": laid out from its first point";
        for (std::size_t i = 0; i < drawn.xs.size(); ++i) {
            EXPECT_DOUBLE_EQ(drawn.originX + drawn.xs[i], c.points[i].first) << c.what << ", point " << i;
            EXPECT_DOUBLE_EQ(drawn.ys[i], c.points[i].second) << c.what << ", point " << i;
        }
    }
}

namespace {

// A spike as drawn: where it starts, in seconds and values, and toward which infinity.
struct DrawnSpike {
    double time;
    double from;
    bool up; // toward plus infinity
    bool operator==(const DrawnSpike&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DrawnSpike& spike) {
    return out << (spike.up ? "+inf" : "-inf") << " at " << spike.time << " s from " << spike.from;
}

// One pixel a second; value v at y = -v, the axis spanning -10 to 10.
struct InfinityAxes {
    InfinityAxes() {
        x.scale = 1.0;
        y.inverted = true;
        y.negate = true;
        y.scale = 1.0;
        y.min = -10.0;
        y.max = 10.0;
    }
    std::vector<DrawnSpike> spikes(const ChunkPoints& points) const {
        std::vector<DrawnSpike> drawn;
        for (const wave_viewer::Spike& spike : points.spikes) {
            // Toward plus infinity is where the axis puts larger values.
            const bool up = spike.toward * (y.toPixel(1.0) - y.toPixel(0.0)) > 0.0;
            drawn.push_back({x.toValue(points.originX + spike.x), y.toValue(spike.y), up});
        }
        return drawn;
    }
    wave_viewer::AxisAdapter x;
    wave_viewer::AxisAdapter y;
};

Wave waveOf(std::vector<double> values) {
    std::vector<double> times(values.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        times[i] = static_cast<double>(i);
    }
    Wave wave;
    wave.times = WaveTimes(LogColumn(std::move(times)), 0.0);
    wave.values = LogColumn(std::move(values));
    wave.samplingTime = 1.0;
    return wave;
}

} // namespace

TEST(ColumnPoints, AColumnHoldingAnInfinityDrawsItsFiniteRangeAndASpikeTowardIt) {
    // Columns of eight samples a second apart, each read through the tables of extremes: the column under test between
    // two of zeros.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> column;     // samples at 8 .. 15 s
        double low, high;               // the range the line covers from 8 to 15 s; none when low > high
        int notNumbers;                 // the points of the line that are not numbers, as without infinities
        std::vector<DrawnSpike> spikes; // one from NaN: from anywhere in the column's range
    };
    const Case cases[] = {
        {"+inf alone", {inf, inf, inf, inf, inf, inf, inf, inf}, 0, 0, 0, {{8, 0, true}, {15, 0, true}}},
        {"-inf alone", {-inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf}, 0, 0, 0, {{8, 0, false}, {15, 0, false}}},
        {"both", {inf, -inf, inf, -inf, inf, -inf, inf, -inf}, 0, 0, 0, {{8, 0, true}, {15, 0, false}}},
        {"among finite samples: from the finite top and bottom",
         {1, 3, inf, -2, 0.5, -inf, 2, 1},
         -2,
         3,
         0,
         {{9, 3, true}, {11, -2, false}}},
        {"a first and a last sample of plus infinity: the spikes where they lie",
         {inf, 3, -1, 2, 0.5, -1, 2, inf},
         -1,
         3,
         0,
         {{8, 1.5, true}, {15, nan, true}}},
        {"NaN with infinities", {nan, inf, nan, 2, nan, nan, -1, nan}, -1, 2, 2, {{11, 2, true}}},
        {"NaN and an infinity, nothing finite: from the line",
         {nan, inf, nan, nan, nan, nan, nan, nan},
         1,
         0,
         2,
         {{8, 0, true}}},
        {"all NaN", {nan, nan, nan, nan, nan, nan, nan, nan}, 1, 0, 2, {}},
    };
    const InfinityAxes axes;
    for (const Case& c : cases) {
        std::vector<double> values(24, 0.0);
        std::copy(c.column.begin(), c.column.end(), values.begin() + 8);
        const Wave wave = waveOf(values);
        const wave_viewer::ValueExtremes extremes(wave.values);
        const ChunkPoints points =
            wave_viewer::columnPoints(wave, extremes, 0, 23, ColumnGrid{0.0, 8.0}, -1.0, 30.0, axes.x, axes.y);
        Line line;
        int notNumbers = 0;
        for (std::size_t p = 0; p < points.xs.size(); ++p) {
            ASSERT_FALSE(std::isinf(points.ys[p])) << c.what << ": an infinity on the line";
            line.xs.push_back(axes.x.toValue(points.originX + points.xs[p]));
            line.ys.push_back(axes.y.toValue(points.ys[p]));
            notNumbers += std::isnan(points.ys[p]) && line.xs.back() >= 8.0 && line.xs.back() <= 15.0 ? 1 : 0;
        }
        const auto range = lineRange(line, 8.0, 15.0);
        if (c.low <= c.high) {
            EXPECT_EQ(range, std::make_pair(c.low, c.high)) << c.what;
        } else {
            EXPECT_GT(range.first, range.second) << c.what << ": no finite value drawn";
        }
        EXPECT_EQ(notNumbers, c.notNumbers) << c.what;
        std::vector<DrawnSpike> spikes = axes.spikes(points);
        ASSERT_EQ(spikes.size(), c.spikes.size()) << c.what;
        for (std::size_t k = 0; k < spikes.size(); ++k) {
            if (std::isnan(c.spikes[k].from)) {
                // The line drawn in the column passes there: the spike joins the column's range.
                EXPECT_GE(spikes[k].from, c.low) << c.what;
                EXPECT_LE(spikes[k].from, c.high) << c.what;
                EXPECT_EQ(spikes[k].time, c.spikes[k].time) << c.what;
                EXPECT_EQ(spikes[k].up, c.spikes[k].up) << c.what;
            } else {
                EXPECT_EQ(spikes[k], c.spikes[k]) << c.what;
            }
        }
        // Elsewhere the zeros' line.
        EXPECT_EQ(lineRange(line, 0.0, 7.0), std::make_pair(0.0, 0.0)) << c.what;
        EXPECT_EQ(lineRange(line, 16.0, 23.0), std::make_pair(0.0, 0.0)) << c.what;
    }
}

TEST(ColumnPoints, AnInfiniteSampleIsASpikeFromWhereTheLineThroughTheOthersPassesAtItsTime) {
    // Columns narrower than the samples' spacing, zoomed in: each infinity its own spike at its own time.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const Wave wave = waveOf({0, 1, inf, 3, -inf, nan, -inf, 5, 6});
    const wave_viewer::ValueExtremes extremes(wave.values);
    const InfinityAxes axes;
    struct Case {
        const char* what;
        double from, to; // the window
        std::vector<std::pair<double, double>> line;
        std::vector<DrawnSpike> spikes;
    };
    const Case cases[] = {
        {"the whole wave",
         -1.0,
         9.0,
         {{0, 0}, {1, 1}, {3, 3}, {5, nan}, {7, 5}, {8, 6}},
         {{2, 2, true}, {4, 3.5, false}, {6, 4.5, false}}},
        {"cut to a window",
         1.5,
         7.5,
         {{1.5, 1.5}, {3, 3}, {5, nan}, {7, 5}, {7.5, 5.5}},
         {{2, 2, true}, {4, 3.5, false}, {6, 4.5, false}}},
        {"an infinity just before the window: no spike, the line from the first sample after it",
         2.5,
         7.5,
         {{3, 3}, {5, nan}, {7, 5}, {7.5, 5.5}},
         {{4, 3.5, false}, {6, 4.5, false}}},
    };
    for (const Case& c : cases) {
        const ChunkPoints points =
            wave_viewer::columnPoints(wave, extremes, 0, 8, ColumnGrid{0.0, 0.25}, c.from, c.to, axes.x, axes.y);
        ASSERT_EQ(points.xs.size(), c.line.size()) << c.what;
        for (std::size_t p = 0; p < c.line.size(); ++p) {
            EXPECT_DOUBLE_EQ(axes.x.toValue(points.originX + points.xs[p]), c.line[p].first) << c.what << ", " << p;
            if (std::isnan(c.line[p].second)) {
                EXPECT_TRUE(std::isnan(points.ys[p])) << c.what << ", " << p;
            } else {
                EXPECT_DOUBLE_EQ(axes.y.toValue(points.ys[p]), c.line[p].second) << c.what << ", " << p;
            }
        }
        EXPECT_EQ(axes.spikes(points), c.spikes) << c.what;
    }

    // Nothing finite at all: no line, spikes from the top and the bottom of the axis' range.
    const Wave infinite = waveOf({inf, -inf, inf});
    const wave_viewer::ValueExtremes infiniteExtremes(infinite.values);
    const ChunkPoints points =
        wave_viewer::columnPoints(infinite, infiniteExtremes, 0, 2, ColumnGrid{0.0, 0.25}, -1.0, 3.0, axes.x, axes.y);
    EXPECT_TRUE(points.xs.empty());
    EXPECT_EQ(axes.spikes(points), (std::vector<DrawnSpike>{{0, 10, true}, {1, -10, false}, {2, 10, true}}));
}
