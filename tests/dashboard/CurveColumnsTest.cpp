#include "dashboard/CurveColumns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace {

// A history at 1 kHz, noise with spikes and a run of samples that are not numbers, numbered from 0.
struct Stream {
    std::deque<double> times, values;
    std::uint64_t front = 0;
    long next = 0;
    std::mt19937 rng{5};

    void add(int count) {
        for (int k = 0; k < count; ++k, ++next) {
            times.push_back(static_cast<double>(next) / 1000.0);
            double v = std::uniform_real_distribution<double>(-1, 1)(rng);
            if (next % 211 == 0) {
                v = 5;
            } else if (next % 1777 < 12) {
                v = std::numeric_limits<double>::quiet_NaN();
            }
            values.push_back(v);
        }
    }
    void drop(int count) {
        for (int k = 0; k < count; ++k) {
            times.pop_front();
            values.pop_front();
            ++front;
        }
    }
};

// A window of 5 s over 50 px cut from time zero, whose start falls inside a slice: the slice it starts in holds
// samples from before it, which the columns must leave out as a full reduction does.
plot::TimeWindow window(const std::deque<double>& times, double startOffset) {
    plot::TimeWindow w;
    w.tEnd = times.back();
    w.t0 = w.tEnd - 5.0 + startOffset;
    w.first = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), w.t0) - times.begin());
    w.slicesPerSecond = plot::kBucketsPerColumn * 50.0 / 5.0;
    return w;
}

TEST(CurveColumns, SlidingWindowsStartingInsideASliceMatchTheFullReduction) {
    Stream stream;
    stream.add(7000);
    plot::CurveColumns columns;
    const plot::CurveFrame frame{50, 100, -1, 1};
    std::vector<plot::Point> kept, full;
    // New samples and dropped ones in any amounts, the window's start anywhere in a slice (slices are 50 ms) and
    // never earlier than before.
    const struct {
        int added;
        int dropped;
        double offset;
    } ticks[] = {{0, 0, 0.013},   {1, 0, 0.0131}, {37, 20, 0.02},  {50, 0, 0.049},  {0, 0, 0.0501},
                 {400, 300, 0.0}, {1, 1, 0.0337}, {999, 2, 0.012}, {3, 700, 0.044}, {2000, 2000, 0.025}};
    for (const auto& tick : ticks) {
        SCOPED_TRACE(testing::Message() << tick.added << " " << tick.dropped << " " << tick.offset);
        stream.add(tick.added);
        stream.drop(tick.dropped);
        const plot::TimeWindow w = window(stream.times, tick.offset);
        columns.update(stream.times, stream.values, stream.front, w, frame.width);
        columns.points(w, frame, kept);
        plot::curvePoints(stream.times, stream.values, w, frame, true, full);
        ASSERT_EQ(kept, full);
    }
    EXPECT_EQ(columns.rebuilds(), 1u);

    // A window that starts earlier than the last one, and samples the columns took in changed since: built again.
    const auto rebuiltMatches = [&](double offset) {
        const plot::TimeWindow w = window(stream.times, offset);
        columns.update(stream.times, stream.values, stream.front, w, frame.width);
        columns.points(w, frame, kept);
        plot::curvePoints(stream.times, stream.values, w, frame, true, full);
        EXPECT_EQ(kept, full);
    };
    rebuiltMatches(0.0);
    EXPECT_EQ(columns.rebuilds(), 2u);
    stream.values.back() = 0.5;
    rebuiltMatches(0.0);
    EXPECT_EQ(columns.rebuilds(), 3u);
}

} // namespace
