/*
 * Keeps the reduced curve of a rolling window and changes it by difference where it can. update
 * either trims the front and takes in the new samples, or starts over when the cut or the history
 * no longer fits what was taken. Samples are known by their stream number, frontIndex plus
 * position, which stays valid while the deque loses its front. points only places what is kept, so
 * it follows an update with the same window.
 */
#include "dashboard/CurveColumns.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plot {

namespace {

// Equal, a NaN counting as equal to a NaN.
bool same(double a, double b) {
    // A NaN never equals itself; without the second test, a history ending in one would be rebuilt
    // at the next update even if unchanged.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

void CurveColumns::clear() {
    slices.clear();
    built = false;
}

bool CurveColumns::holdsLastTaken(const std::deque<double>& times, const std::deque<double>& values,
                                  std::uint64_t frontIndex) const {
    const std::size_t end = std::min(times.size(), values.size());
    // With frontIndex 100 and 50 samples, a takenEnd of 150 puts the last taken sample at position
    // 49; 100 means it has left the front, 151 that the history ends before it. Testing the order
    // first keeps the unsigned subtraction from wrapping.
    if (takenEnd <= frontIndex || takenEnd - frontIndex > end) {
        return false;
    }
    const std::size_t last = static_cast<std::size_t>(takenEnd - frontIndex - 1);
    return times[last] == lastTime && same(values[last], lastValue);
}

void CurveColumns::update(const std::deque<double>& times, const std::deque<double>& values, std::uint64_t frontIndex,
                          const TimeWindow& window, double width) {
    const std::size_t end = std::min(times.size(), values.size());
    if (window.first >= end) {
        clear();
        return;
    }
    const SliceGrid cut = sliceGrid(window, width);
    const std::uint64_t firstIndex = frontIndex + window.first;
    // A window slides forward only; one that starts earlier needs samples the columns have dropped.
    if (built && cut == grid && firstIndex >= windowStart && takenEnd > firstIndex &&
        holdsLastTaken(times, values, frontIndex)) {
        // Trimming comes before taking: trimFront rereads the first slice only up to the old
        // takenEnd, which take then moves. The other way round, new samples could be added twice
        // to a slice.
        windowStart = firstIndex;
        trimFront(times, values, frontIndex, window.first);
        take(times, values, frontIndex, static_cast<std::size_t>(takenEnd - frontIndex), end);
        return;
    }
    slices.clear();
    grid = cut;
    built = true;
    windowStart = firstIndex;
    ++rebuildCount;
    take(times, values, frontIndex, window.first, end);
}

void CurveColumns::trimFront(const std::deque<double>& times, const std::deque<double>& values,
                             std::uint64_t frontIndex, std::size_t first) {
    const std::int64_t firstSlice = grid.slice(times[first]);
    while (!slices.empty() && slices.front().slice() < firstSlice) {
        slices.pop_front();
    }
    // A slice cannot give up single samples, as its extremes may be among them. If it began at
    // number 98 and the window now starts at 100, it is made again from 100 on; if it began at 100
    // or later, it stands as it is.
    if (slices.empty() || slices.front().slice() != firstSlice || slices.front().firstIndex() >= frontIndex + first) {
        return;
    }
    // The first slice began before the window: take its samples again from the window's first one, as far as the
    // samples taken so far reach (the newer ones follow in take).
    const std::size_t taken = static_cast<std::size_t>(takenEnd - frontIndex);
    std::optional<SliceExtremes> trimmed;
    for (std::size_t i = first; i < taken && grid.slice(times[i]) == firstSlice; ++i) {
        if (!std::isfinite(values[i])) {
            continue;
        }
        const Sample sample{frontIndex + i, times[i], values[i]};
        if (trimmed) {
            trimmed->add(sample);
        } else {
            trimmed.emplace(firstSlice, sample);
        }
    }
    if (trimmed) {
        slices.front() = *trimmed;
    } else {
        // Every taken sample of this slice still in the window is not finite, so nothing is left
        // to draw.
        slices.pop_front();
    }
}

void CurveColumns::take(const std::deque<double>& times, const std::deque<double>& values, std::uint64_t frontIndex,
                        std::size_t from, std::size_t end) {
    if (from >= end) {
        return;
    }
    auto t = times.begin() + static_cast<std::ptrdiff_t>(from);
    auto v = values.begin() + static_cast<std::ptrdiff_t>(from);
    for (std::size_t i = from; i < end; ++i, ++t, ++v) {
        // Values that are not numbers have no place.
        if (!std::isfinite(*v)) {
            continue;
        }
        const std::int64_t slice = grid.slice(*t);
        const Sample sample{frontIndex + i, *t, *v};
        // Only the newest slice is compared, which relies on samples arriving in time order.
        if (!slices.empty() && slices.back().slice() == slice) {
            slices.back().add(sample);
        } else {
            slices.emplace_back(slice, sample);
        }
    }
    // Counts skipped values too, so the next update resumes after them; the last value remembered
    // may therefore be a NaN.
    takenEnd = frontIndex + end;
    lastTime = times[end - 1];
    lastValue = values[end - 1];
}

void CurveColumns::points(const TimeWindow& window, const CurveFrame& frame, std::vector<Point>& out) const {
    out.clear();
    out.reserve(kPointsPerColumn * (static_cast<std::size_t>(std::max(frame.width, 0.0)) + 2));
    // The slices hold samples, not pixels, so a new value range or height needs only a new
    // placement, not a rebuild.
    const Placement place = placement(window, frame);
    for (const SliceExtremes& slice : slices) {
        slice.emit(place, out);
    }
}

} // namespace plot
