/*
 * Picks the samples nearest to both times and looks up their lowest and highest value in the
 * extremes tables, scanning only when the sizes show that the tables don't fit the wave.
 */
#include "waveviewer/VisibleRange.h"

#include <cmath>

#include "waveviewer/levels/SampleSearch.h"

namespace wave_viewer {

std::pair<double, double> visibleRange(const Wave& wave, const ValueExtremes& extremes, double t0, double t1) {
    const WaveTimes& times = wave.times;
    const LogColumn& values = wave.values;
    if (times.size() != values.size() || extremes.valueCount() != values.size()) {
        // Not the tables of these values: scanned as ever.
        double min = 0.0;
        double max = 1.0;
        ostrel_algo::findMinMax(times, values, t0, t1, min, max);
        return {min, max};
    }
    const std::size_t n = times.size();
    if (n == 0) {
        return {0.0, 1.0};
    }
    const std::size_t i0 = ostrel_algo::findClosestX(times, t0);
    std::size_t i1 = ostrel_algo::findClosestX(times, t1);
    // Times that both fall nearest to sample 4 give samples 4 and 5.
    if (i0 == i1 && i0 < n - 1) {
        i1 = i0 + 1;
    }
    if (i1 < i0) {
        return {0.0, 1.0};
    }
    // The end of the run is exclusive, so i1 + 1 keeps sample i1 in it.
    const ValueExtremes::Found found = extremes.find(values, i0, i1 + 1);
    const double low = found.low;
    const double high = found.high;
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return {0.0, 1.0};
    }
    return {low, high};
}

} // namespace wave_viewer
