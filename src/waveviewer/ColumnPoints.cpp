/*
 * Reduces a stretch of a wave to a polyline in pixels with at most four samples per time column.
 * columnPoints cuts the stretch down to the window by bisection, columnSamples walks what is left
 * column by column, and firstAtOrAfter finds where each column ends. The kept indices are then
 * mapped through the two axes, and the outer points moved onto the window's edges. All the
 * searches need the times in ascending order.
 */
#include "waveviewer/ColumnPoints.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace wave_viewer {

namespace {

// The first index in [lo, hi) whose time is at or after `edge`, hi when there is none; looked for from `guess`
// outward, so that a good guess costs a few reads however long the recording.
std::size_t firstAtOrAfter(const WaveTimes& t, std::size_t lo, std::size_t hi, double edge, std::size_t guess) {
    if (lo >= hi) {
        return hi;
    }
    // A guess may lie outside the range, even at hi, so it is pulled in before it is read.
    guess = std::clamp(guess, lo, hi - 1);
    std::size_t below = lo; // the answer is at least this
    std::size_t above = hi; // and at most this
    if (!(t[guess] < edge)) {
        above = guess;
        // Doubling steps bracket the answer near the guess, and the bisection below finishes. With
        // t[k] = k, edge 15 and guess 10, the forward branch reads 11, 13 and 17, leaving 14 to 17
        // to bisect, which gives 15.
        for (std::size_t step = 1; above > below; step *= 2) {
            const std::size_t probe = above - std::min(step, above - below);
            if (t[probe] < edge) {
                below = probe + 1;
                break;
            }
            above = probe;
        }
    } else {
        below = guess + 1;
        for (std::size_t step = 1; below < above; step *= 2) {
            const std::size_t probe = below + std::min(step, above - below) - 1;
            if (!(t[probe] < edge)) {
                above = probe;
                break;
            }
            below = probe + 1;
        }
    }
    while (below < above) {
        const std::size_t middle = below + (above - below) / 2;
        if (t[middle] < edge) {
            below = middle + 1;
        } else {
            above = middle;
        }
    }
    return below;
}

// The samples of each column that draw it, in time order: its first, lowest, highest and last.
std::vector<std::size_t> columnSamples(const Wave& wave, const ValueExtremes& extremes, std::size_t first,
                                       std::size_t last, const ColumnGrid& grid) {
    const WaveTimes& t = wave.times;
    const double period = wave.samplingTime;
    const bool evenlySampled = std::isfinite(period) && period > 0.0;
    std::vector<std::size_t> kept;
    const auto keep = [&kept](std::size_t index) {
        // Indices arrive in ascending order, so comparing with the last one drops repeats: first
        // 10, lowest 10, highest 14 and last 19 keep 10, 14, 19.
        if (kept.empty() || index > kept.back()) {
            kept.push_back(index);
        }
    };
    std::size_t i = first;
    while (i <= last) {
        const double column = std::floor((t[i] - grid.origin) / grid.width);
        // With origin 0 and width 2, a sample at time 5 falls in column 2, whose edge is 6. A
        // period of 0.25 then puts the guess at i + 5, one past the answer i + 4.
        const double edge = grid.origin + (column + 1.0) * grid.width;
        // About as many samples as the sampling period puts before the edge.
        const double ahead = evenlySampled ? std::floor((edge - t[i]) / period) : 0.0;
        const double bound = static_cast<double>(last - i);
        // Clamped while still a double, since converting a value too large for size_t is
        // undefined. The guess only affects speed, not the result.
        const std::size_t guess = i + 1 + static_cast<std::size_t>(std::clamp(ahead, 0.0, bound));
        // The search starts at i + 1, so each round takes at least one sample and the loop ends
        // even if rounding puts the edge at or before t[i].
        const std::size_t end = firstAtOrAfter(t, i + 1, last + 1, edge, guess);
        const std::size_t lastHere = end - 1;
        if (lastHere - i < 4) {
            for (std::size_t k = i; k <= lastHere; ++k) {
                keep(k);
            }
        } else {
            const ValueExtremes::Found found = extremes.find(wave.values, i, end);
            keep(i);
            // The lowest may come after the highest, so the two are ordered by index to keep the
            // line running forward in time.
            keep(std::min(found.lowest, found.highest));
            keep(std::max(found.lowest, found.highest));
            keep(lastHere);
        }
        i = end;
    }
    return kept;
}

} // namespace

ChunkPoints columnPoints(const Wave& wave, const ValueExtremes& extremes, std::size_t first, std::size_t last,
                         const ColumnGrid& grid, double from, double to, const AxisAdapter& xAxis,
                         const AxisAdapter& yAxis) {
    ChunkPoints points;
    const WaveTimes& t = wave.times;
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (t.empty() || !(grid.width > 0.0)) {
        return points;
    }
    last = std::min(last, t.size() - 1);
    if (last <= first) {
        return points;
    }
    // The samples in the window and one either side of it.
    const auto firstWhere = [&](auto&& after) {
        std::size_t lo = first;
        std::size_t hi = last + 1;
        while (lo < hi) {
            const std::size_t middle = lo + (hi - lo) / 2;
            if (after(t[middle])) {
                hi = middle;
            } else {
                lo = middle + 1;
            }
        }
        return lo;
    };
    const std::size_t inWindow = firstWhere([from](double time) { return time >= from; });
    const std::size_t beyond = firstWhere([to](double time) { return time > to; });
    // With times 0 to 9 and a window of 3.5 to 6.5, inWindow is 4 and beyond is 7, so samples 3 to
    // 7 take part. A window wholly before or after the samples makes both ends equal and yields no
    // points.
    const std::size_t partFirst = inWindow > first ? inWindow - 1 : first;
    const std::size_t partLast = std::min(beyond, last);
    if (partLast <= partFirst) {
        return points;
    }
    const std::vector<std::size_t> kept = columnSamples(wave, extremes, partFirst, partLast, grid);

    const double left = xAxis.toPixel(from);
    const double right = xAxis.toPixel(to);
    const auto at = [&](std::size_t index) {
        return std::pair<double, double>{xAxis.toPixel(t[index]), yAxis.toPixel(wave.values[index])};
    };
    // The point of the line a..b at x, for an x between them.
    const auto onLine = [](std::pair<double, double> a, std::pair<double, double> b, double x) {
        return std::pair<double, double>{x, a.second + (b.second - a.second) * ((x - a.first) / (b.first - a.first))};
    };
    points.xs.reserve(kept.size());
    points.ys.reserve(kept.size());
    auto start = at(kept.front());
    // At least two samples are kept here: partFirst and partLast differ, and columnSamples keeps
    // both.
    const auto second = at(kept[1]);
    // The second test avoids dividing by zero in onLine when both samples share an x. From (-10,
    // 0) to (10, 40) with left at 0, the start moves to (0, 20).
    if (start.first < left && second.first > start.first) {
        start = onLine(start, second, left);
    }
    auto end = at(kept.back());
    // Taken from the sample itself, not from the moved start, so a line crossing the whole window
    // is cut at both edges without changing slope.
    const auto beforeEnd = at(kept[kept.size() - 2]);
    if (end.first > right && end.first > beforeEnd.first) {
        end = onLine(beforeEnd, end, right);
    }
    points.originX = start.first;
    points.xs.push_back(0.0);
    points.ys.push_back(start.second);
    for (std::size_t k = 1; k + 1 < kept.size(); ++k) {
        const auto p = at(kept[k]);
        points.xs.push_back(p.first - points.originX);
        points.ys.push_back(p.second);
    }
    points.xs.push_back(end.first - points.originX);
    points.ys.push_back(end.second);
    return points;
}

} // namespace wave_viewer
