#pragma once

// Whether a lane draws in every pixel column of its view exactly what the line through its samples covers there.
// Include after LogFixture.h (see there).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawnColumns.h"

namespace waveviewer_test {

// What the line through every sample covers in each column of the lane's view: the values of the samples in it and
// of the line where it enters and leaves the column. Empty (infinite bounds) where the line does not pass.
inline std::vector<std::pair<double, double>> lineColumns(wave_viewer::WaveLane& lane, const LogSignal& signal) {
    const LogColumn& times = signal.times;
    const LogColumn& values = signal.values;
    const double origin = times.front();
    const std::size_t n = times.size();
    const auto lineAt = [&](double time, std::size_t after) {
        // `after` is the first sample at or after the time; the line is there only between two samples.
        if (after == 0 || after >= n) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double t0 = times[after - 1] - origin;
        const double t1 = times[after] - origin;
        return values[after - 1] + (values[after] - values[after - 1]) * ((time - t0) / (t1 - t0));
    };
    lane.catchUp(); // a lane out of sight is only marked stale by a zoom or fit
    const int width = static_cast<int>(lane.getViewWidth());
    std::vector<std::pair<double, double>> columns(
        static_cast<std::size_t>(std::max(width, 0)),
        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    const auto firstAtOrAfter = [&](double time) {
        return static_cast<std::size_t>(
            std::partition_point(times.begin(), times.end(), [&](double t) { return t - origin < time; }) -
            times.begin());
    };
    for (int c = 0; c < width; ++c) {
        const double from = lane.getXFromViewPort(c);
        const double to = lane.getXFromViewPort(c + 1.0);
        auto& column = columns[static_cast<std::size_t>(c)];
        const auto add = [&column](double value) {
            if (!std::isnan(value)) {
                column.first = std::min(column.first, value);
                column.second = std::max(column.second, value);
            }
        };
        std::size_t i = firstAtOrAfter(from);
        add(lineAt(from, i));
        for (; i < n && times[i] - origin <= to; ++i) {
            add(values[i]);
        }
        add(lineAt(to, i));
    }
    return columns;
}

// Nothing when every column of the lane's view draws what the line through the samples covers there, to a millionth
// of the signal's range, and most columns show the recording; else what is wrong, with the first few columns.
inline std::optional<std::string> columnsOtherwise(wave_viewer::WaveLane& lane, const LogSignal& signal) {
    const std::vector<std::pair<double, double>> drawn = drawnColumns(lane);
    const std::vector<std::pair<double, double>> sampled = lineColumns(lane, signal);
    const auto& axis = *lane.waves.front()->yAxis;
    const double tolerance = 1e-6 * (axis.dataMax - axis.dataMin);
    std::ostringstream wrong;
    int wrongCount = 0;
    int withSamples = 0;
    for (std::size_t c = 0; c < drawn.size() && c < sampled.size(); ++c) {
        const bool sampledHere = sampled[c].first <= sampled[c].second;
        const bool drawnHere = drawn[c].first <= drawn[c].second;
        withSamples += sampledHere ? 1 : 0;
        const bool same =
            sampledHere == drawnHere && (!sampledHere || (std::abs(drawn[c].first - sampled[c].first) <= tolerance &&
                                                          std::abs(drawn[c].second - sampled[c].second) <= tolerance));
        if (!same && ++wrongCount <= 5) {
            wrong << "\n  column " << c << " at " << lane.getXFromViewPort(static_cast<double>(c)) << " s: drawn ["
                  << drawn[c].first << ", " << drawn[c].second << "], samples [" << sampled[c].first << ", "
                  << sampled[c].second << "]";
        }
    }
    if (withSamples < static_cast<int>(drawn.size()) / 2) {
        return "only " + std::to_string(withSamples) + " of " + std::to_string(drawn.size()) +
               " columns show the recording";
    }
    if (wrongCount > 0) {
        return std::to_string(wrongCount) + " of " + std::to_string(drawn.size()) + " columns drawn otherwise" +
               wrong.str();
    }
    return std::nullopt;
}

} // namespace waveviewer_test
