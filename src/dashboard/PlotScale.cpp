#include "dashboard/PlotScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace plot {

double gridStep(double min, double max, double height, double mPx) {
    double range = max - min;
    if (range == 0.0) {
        range = std::max(1.0, std::fabs(0.1 * min));
    }
    double intervals = std::trunc(height / (5.0 * mPx));
    if (!(intervals >= 1.0)) {
        intervals = 1.0;
    }
    const double raw = range / intervals;
    const double exponent = std::floor(std::log10(raw));
    const double power = std::pow(10.0, exponent);
    const double f = raw / power;
    double factor = 10.0;
    if (f < 1.5) {
        factor = 1.0;
    } else if (f < 3.0) {
        factor = 2.0;
    } else if (f < 7.0) {
        factor = 5.0;
    }
    return power * factor;
}

std::vector<double> gridLineValues(double min, double max, double step) {
    std::vector<double> values;
    if (!std::isfinite(step) || step <= 0.0 || !std::isfinite(min) || !std::isfinite(max)) {
        return values;
    }
    double v = std::floor(min / step) * step;
    while (v <= max && values.size() < kMaxGridLines) {
        values.push_back(v);
        const double next = v + step;
        if (next == v) {
            // The step is below the last place of v: every further line would lie on this one.
            break;
        }
        v = next;
    }
    return values;
}

TimeWindow timeWindow(const std::deque<double>& times, double span) {
    TimeWindow window;
    window.tEnd = times.back();
    window.t0 = span <= 0.0 ? times.front() : window.tEnd - span;
    window.first = static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), window.t0) - times.begin());
    return window;
}

bool widenEmptyRange(double& min, double& max) {
    if (max != min) {
        return false;
    }
    min = min - 1.0;
    max = max + 1.0;
    return true;
}

namespace {

// Where samples go on the area.
struct Mapping {
    double t0, xScale, width, min, yScale, height;
    bool pinned;

    double x(double t) const { return pinned ? width : (t - t0) * xScale; }
    Point point(double t, double v) const { return {x(t), height - (v - min) * yScale}; }
};

struct Sample {
    std::size_t index = 0;
    double t = 0.0;
    double v = 0.0;
};

// The extremes of one slice of the width, each with its neighbours inside the slice, and the slice's first and last
// samples, in the order the samples came. The neighbours keep the slopes into and out of a spike or a step as they
// are, so such a slice draws exactly as its full run of samples. Extremes are taken on the values, whose order the
// mapping keeps (or mirrors, which keeps the same pair).
class SliceReducer {
public:
    SliceReducer(const Mapping& mapping, std::vector<Point>& out) : mapping(mapping), out(out) {}

    void add(std::int64_t slice, const Sample& sample) {
        if (!open || slice != current) {
            flush();
            open = true;
            current = slice;
            first = low = high = previous = sample;
            lowPrev = lowNext = highPrev = highNext = kNone;
            return;
        }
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

    void flush() {
        if (!open) {
            return;
        }
        open = false;
        std::array<Sample, 8> kept{first, lowPrev, low, lowNext, highPrev, high, highNext, previous};
        std::sort(kept.begin(), kept.end(), [](const Sample& a, const Sample& b) { return a.index < b.index; });
        std::size_t last = kNone.index;
        for (const Sample& s : kept) {
            if (s.index != kNone.index && s.index != last) {
                out.push_back(mapping.point(s.t, s.v));
                last = s.index;
            }
        }
    }

private:
    static constexpr Sample kNone{SIZE_MAX, 0.0, 0.0};

    const Mapping& mapping;
    std::vector<Point>& out;
    bool open = false;
    std::int64_t current = 0;
    Sample first, previous, low, lowPrev, lowNext, high, highPrev, highNext;
};

} // namespace

void curvePoints(const std::deque<double>& times, const std::deque<double>& values, const TimeWindow& window,
                 const CurveFrame& frame, bool decimate, std::vector<Point>& points) {
    points.clear();
    const std::size_t end = std::min(times.size(), values.size());
    if (window.first >= end) {
        return;
    }
    const std::size_t count = end - window.first;
    const double duration = window.tEnd - window.t0;
    // Every sample at one time: they all stand at the right edge, where the newest sample always is.
    const bool pinned = !(duration > 0.0);
    const Mapping mapping{window.t0, pinned ? 0.0 : frame.width / duration,  frame.width,
                          frame.min, frame.height / (frame.max - frame.min), frame.height,
                          pinned};

    auto t = times.begin() + static_cast<std::ptrdiff_t>(window.first);
    auto v = values.begin() + static_cast<std::ptrdiff_t>(window.first);
    const bool reduce = decimate && static_cast<double>(count) > kDecimateAbovePerColumn * (frame.width + 1.0);
    if (!reduce) {
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i, ++t, ++v) {
            const Point p = mapping.point(*t, *v);
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                points.push_back(p);
            }
        }
        return;
    }

    points.reserve(kPointsPerColumn * (static_cast<std::size_t>(std::max(frame.width, 0.0)) + 2));
    SliceReducer reducer(mapping, points);
    const double sliceScale = mapping.xScale * kBucketsPerColumn;
    for (std::size_t i = 0; i < count; ++i, ++t, ++v) {
        // Values that are not numbers have no place; times in the window are finite and at or after t0.
        if (!std::isfinite(*v)) {
            continue;
        }
        const auto slice = mapping.pinned ? std::int64_t{0} : static_cast<std::int64_t>((*t - window.t0) * sliceScale);
        reducer.add(slice, {i, *t, *v});
    }
    reducer.flush();
}

} // namespace plot
