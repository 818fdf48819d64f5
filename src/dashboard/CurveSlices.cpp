/*
 * Derives from a window the scale that places samples and the grid that cuts time, and writes out
 * what a slice kept. A window without a positive duration is pinned in both, so neither divides by
 * it.
 */
#include "dashboard/CurveSlices.h"

#include <algorithm>
#include <array>

namespace plot {

Placement placement(const TimeWindow& window, const CurveFrame& frame) {
    const double duration = window.tEnd - window.t0;
    const bool pinned = !(duration > 0.0);
    return {window.t0, pinned ? 0.0 : frame.width / duration,  frame.width,
            frame.min, frame.height / (frame.max - frame.min), frame.height,
            pinned};
}

SliceGrid sliceGrid(const TimeWindow& window, double width) {
    const double duration = window.tEnd - window.t0;
    if (!(duration > 0.0)) {
        return {0.0, 0.0, true};
    }
    // The origin stays at zero here, so slice numbers mean the same from one refresh to the next.
    if (window.slicesPerSecond > 0.0) {
        return {0.0, window.slicesPerSecond, false};
    }
    return {window.t0, width / duration * kBucketsPerColumn, false};
}

SliceExtremes::SliceExtremes(std::int64_t slice, const Sample& sample)
    : current(slice), first(sample), previous(sample), low(sample), lowPrev(kNone), lowNext(kNone), high(sample),
      highPrev(kNone), highNext(kNone) {}

void SliceExtremes::emit(const Placement& placement, std::vector<Point>& out) const {
    // One sample may fill several places: a slice of a single sample has it as first, low, high
    // and previous. Sorting by number puts such copies side by side, where one comparison drops
    // them, and the empty places last.
    std::array<Sample, 8> kept{first, lowPrev, low, lowNext, highPrev, high, highNext, previous};
    std::sort(kept.begin(), kept.end(), [](const Sample& a, const Sample& b) { return a.index < b.index; });
    std::uint64_t last = kNone.index;
    for (const Sample& s : kept) {
        if (s.index != kNone.index && s.index != last) {
            out.push_back(placement.point(s.t, s.v));
            last = s.index;
        }
    }
}

} // namespace plot
