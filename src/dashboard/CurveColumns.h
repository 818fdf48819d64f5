#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "dashboard/CurveSlices.h"
#include "dashboard/PlotScale.h"

namespace plot {

// The reduced columns of a plot's rolling window, kept from one refresh to the next: a refresh takes in only the
// samples that arrived since the last one and drops the slices that slid out of the window, so its work follows
// what is new rather than the window's length. The points equal those of curvePoints over the same window.
//
// The history is numbered as a stream: frontIndex is the number of times[0], and a sample keeps its number while
// older ones leave the front. The columns are built again when the cut of the time axis changes (another width or
// span, or a window over the whole history, whose cut moves with every sample), when the window starts earlier than
// before, and when the history no longer holds the last sample they took in.
class CurveColumns {
public:
    // Brings the columns up to the window's samples.
    void update(const std::deque<double>& times, const std::deque<double>& values, std::uint64_t frontIndex,
                const TimeWindow& window, double width);
    // The reduced curve of the window last updated, placed in the frame. out is cleared and refilled.
    void points(const TimeWindow& window, const CurveFrame& frame, std::vector<Point>& out) const;
    // Forgets every column: the next update builds them from the whole window.
    void clear();

    // How often the columns were built from a whole window.
    std::size_t rebuilds() const { return rebuildCount; }

private:
    // Whether the history still holds the last sample taken in, unchanged, at its number.
    bool holdsLastTaken(const std::deque<double>& times, const std::deque<double>& values,
                        std::uint64_t frontIndex) const;
    // Takes in the samples [from, end) of the history, after every sample taken so far.
    void take(const std::deque<double>& times, const std::deque<double>& values, std::uint64_t frontIndex,
              std::size_t from, std::size_t end);
    // Drops the slices before the window's first sample and cuts the first one down to the window.
    void trimFront(const std::deque<double>& times, const std::deque<double>& values, std::uint64_t frontIndex,
                   std::size_t first);

    std::deque<SliceExtremes> slices;
    SliceGrid grid;
    bool built = false;
    // The number of the window's first sample at the last update.
    std::uint64_t windowStart = 0;
    // The number after the last sample taken in, and that sample.
    std::uint64_t takenEnd = 0;
    double lastTime = 0.0;
    double lastValue = 0.0;
    std::size_t rebuildCount = 0;
};

} // namespace plot
