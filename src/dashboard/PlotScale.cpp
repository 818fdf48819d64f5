#include "dashboard/PlotScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "dashboard/CurveSlices.h"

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
    // The first multiple of step at or above min: a line below the range would be out of sight, and its label,
    // kept within the area, would lie at the bottom edge over the lowest line's. The division may round a multiple
    // that is min itself past its whole number; the multiple just below counts as min then.
    double v = std::ceil(min / step) * step;
    if (const double below = v - step; below != v && min - below <= kMultipleSlack * step) {
        v = below;
    }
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

TimeWindow slidingWindow(const std::deque<double>& times, double span, double width) {
    if (!(span > 0.0) || !(width > 0.0)) {
        return timeWindow(times, span);
    }
    const double perSecond = kBucketsPerColumn * width / span;
    const double last = std::ceil(times.back() * perSecond);
    TimeWindow window;
    window.tEnd = last / perSecond;
    window.t0 = (last - kBucketsPerColumn * width) / perSecond;
    // Times so far from zero that a slice is below their last place cannot be cut so finely.
    if (!std::isfinite(last) || std::fabs(last) > 1e15 || !(window.tEnd > window.t0)) {
        return timeWindow(times, span);
    }
    window.slicesPerSecond = perSecond;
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

void curvePoints(const std::deque<double>& times, const std::deque<double>& values, const TimeWindow& window,
                 const CurveFrame& frame, bool decimate, std::vector<Point>& points) {
    points.clear();
    const std::size_t end = std::min(times.size(), values.size());
    if (window.first >= end) {
        return;
    }
    const std::size_t count = end - window.first;
    const Placement place = placement(window, frame);

    auto t = times.begin() + static_cast<std::ptrdiff_t>(window.first);
    auto v = values.begin() + static_cast<std::ptrdiff_t>(window.first);
    if (!(decimate && reduces(count, frame.width))) {
        points.reserve(count);
        for (std::size_t i = 0; i < count; ++i, ++t, ++v) {
            const Point p = place.point(*t, *v);
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                points.push_back(p);
            }
        }
        return;
    }

    points.reserve(kPointsPerColumn * (static_cast<std::size_t>(std::max(frame.width, 0.0)) + 2));
    const SliceGrid grid = sliceGrid(window, frame.width);
    std::optional<SliceExtremes> open;
    for (std::size_t i = 0; i < count; ++i, ++t, ++v) {
        // Values that are not numbers have no place; times in the window are finite and at or after t0.
        if (!std::isfinite(*v)) {
            continue;
        }
        const std::int64_t slice = grid.slice(*t);
        if (open && open->slice() == slice) {
            open->add({i, *t, *v});
            continue;
        }
        if (open) {
            open->emit(place, points);
        }
        open.emplace(slice, Sample{i, *t, *v});
    }
    if (open) {
        open->emit(place, points);
    }
}

} // namespace plot
