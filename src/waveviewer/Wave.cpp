#include "waveviewer/Wave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

#include "core/NumberText.h"
#include "waveviewer/levels/SampleSearch.h"

namespace wave_viewer {

std::optional<std::string> findWaveFault(const Wave& wave) {
    const std::size_t n = wave.times.size();
    using ostrel::number_text::shortest;
    std::ostringstream text;
    if (wave.values.size() != n) {
        text << "It has " << n << " sample times but " << wave.values.size() << " values.";
        return text.str();
    }
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        text << "It has " << n << " samples; the wave viewer shows at most "
             << std::numeric_limits<std::uint32_t>::max() << ".";
        return text.str();
    }
    const LogColumn& recorded = wave.times.recorded();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(recorded[i])) {
            text << "Its sample " << i << " has the time " << shortest(recorded[i])
                 << "; every sample time must be a finite number.";
            return text.str();
        }
        if (i > 0 && !(recorded[i] > recorded[i - 1])) {
            text << "Its sample times do not increase: sample " << i << " (" << shortest(recorded[i])
                 << " s) does not come after sample " << i - 1 << " (" << shortest(recorded[i - 1]) << " s).";
            return text.str();
        }
    }
    if (n > 2 && !(std::isfinite(wave.samplingTime) && wave.samplingTime > 0.0)) {
        text << "Its sampling period is " << shortest(wave.samplingTime) << " s; it must be a positive finite number.";
        return text.str();
    }
    return std::nullopt;
}

double valueAt(const Wave& wave, double time) {
    const WaveTimes& t = wave.times;
    const LogColumn& v = wave.values;
    const std::size_t n = std::min(t.size(), v.size());
    if (n == 0) {
        return 0.0;
    }
    // Outside the recording there is no neighbour on one side: the end sample holds. A time at the first or the
    // last sample still reads the pair there, which matters when two samples share that time.
    if (n == 1 || !(time >= t[0])) {
        return v[0];
    }
    if (time > t[n - 1]) {
        return v[n - 1];
    }
    const std::size_t i = std::min(ostrel_algo::findClosestX(t, time), n - 1);
    // The pair after the sample, or the one before it where the sample lies after the time or is the last.
    const std::size_t a = t[i] > time || i == n - 1 ? i - 1 : i;
    const std::size_t b = a + 1;
    const double ta = t[a];
    const double tb = t[b];
    if (ta == tb) {
        return 0.5 * (v[a] + v[b]);
    }
    // At a sample's own time, its value: the line's formula there would give nothing for a pair that holds an
    // infinity (zero times infinity).
    if (time == ta) {
        return v[a];
    }
    if (time == tb) {
        return v[b];
    }
    return v[a] + (time - ta) * (v[b] - v[a]) / (tb - ta);
}

SamplePoint closestSample(const Wave& wave, double time) {
    const std::size_t n = std::min(wave.times.size(), wave.values.size());
    if (n == 0) {
        return {};
    }
    std::size_t i = ostrel_algo::findClosestX(wave.times, time);
    i = std::min(i, n - 1);
    return {wave.times[i], wave.values[i]};
}

} // namespace wave_viewer
