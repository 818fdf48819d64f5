#pragma once

#include <cstdint>
#include <vector>

#include "dashboard/PlotScale.h"

// The pieces of a reduced curve: where samples go on the area, how the time axis is cut into slices of half a pixel
// column, and the few samples each slice keeps. Both the reduction of a whole window (curvePoints) and the columns a
// plot keeps between refreshes (CurveColumns) are built of these, so that both give the same points.
namespace plot {

// Where samples go on the area: x = (t - t0) x xScale, y = H - (v - min) x yScale; every sample at x = W when the
// window has no duration.
struct Placement {
    double t0, xScale, width, min, yScale, height;
    bool pinned;

    double x(double t) const { return pinned ? width : (t - t0) * xScale; }
    Point point(double t, double v) const { return {x(t), height - (v - min) * yScale}; }
};

Placement placement(const TimeWindow& window, const CurveFrame& frame);

// How the time axis is cut into slices of 1 / kBucketsPerColumn pixel column. A sliding window is cut at multiples
// of the slice's length from time zero, so a slice keeps its samples while the window slides over them; any other
// window is cut from its start, and a window without duration is one slice.
struct SliceGrid {
    double origin = 0.0;
    double perSecond = 0.0;
    bool pinned = false;

    // floor((t - origin) x perSecond), without a call to the library's floor: it runs once per sample.
    std::int64_t slice(double t) const {
        if (pinned) {
            return 0;
        }
        const double at = (t - origin) * perSecond;
        const auto whole = static_cast<std::int64_t>(at);
        return static_cast<double>(whole) > at ? whole - 1 : whole;
    }
    bool operator==(const SliceGrid&) const = default;
};

SliceGrid sliceGrid(const TimeWindow& window, double width);

// One sample and its place in the history (any numbering that grows with time).
struct Sample {
    std::uint64_t index = 0;
    double t = 0.0;
    double v = 0.0;
};

// The samples one slice keeps, taken in time order: its first and last, its lowest and highest, and the samples just
// before and after each extreme inside the slice. The neighbours keep the slopes into and out of a spike or a step as
// they are, so the slice draws exactly as its full run of samples. Extremes are taken on the values, whose order the
// placement keeps (or mirrors, which keeps the same pair).
class SliceExtremes {
public:
    SliceExtremes(std::int64_t slice, const Sample& first);

    // The next sample of the same slice. Inline: it runs once per sample.
    void add(const Sample& sample) {
        if (lowNext.index == kNone.index && low.index == previous.index) {
            lowNext = sample;
        }
        if (highNext.index == kNone.index && high.index == previous.index) {
            highNext = sample;
        }
        if (sample.v < low.v) {
            low = sample;
            lowPrev = previous;
            lowNext = kNone;
        }
        if (sample.v > high.v) {
            high = sample;
            highPrev = previous;
            highNext = kNone;
        }
        previous = sample;
    }
    // Appends the kept samples' points, in time order, each once.
    void emit(const Placement& placement, std::vector<Point>& out) const;

    std::int64_t slice() const { return current; }
    std::uint64_t firstIndex() const { return first.index; }

private:
    static constexpr Sample kNone{UINT64_MAX, 0.0, 0.0};

    std::int64_t current;
    Sample first, previous, low, lowPrev, lowNext, high, highPrev, highNext;
};

} // namespace plot
