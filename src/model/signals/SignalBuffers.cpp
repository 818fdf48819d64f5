#include "model/signals/SignalBuffers.h"

#include <algorithm>
#include <cmath>

#include "model/signals/PlotHistoryBudget.h"

namespace {

// Equal, a NaN counting as equal to a NaN.
bool sameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

bool appendToSignalBuffer(TimedSignalBuffer& buffer, const SignalBufferConfiguration& configuration, bool& full,
                          double value, double time) {
    if (full) {
        return false;
    }
    const double window = configuration.timeSpan;
    constexpr std::size_t most = ostrel::plot_history::kMaxSamples;
    if (configuration.rolling) {
        buffer.values.push_back(value);
        buffer.times.push_back(time);
        // A sample exactly one window older than the newest stays.
        while (!buffer.times.empty() && (time - buffer.times.front() > window || buffer.times.size() > most)) {
            buffer.times.pop_front();
            buffer.values.pop_front();
        }
        return true;
    }
    const double first = buffer.times.empty() ? time : buffer.times.front();
    if (time - first > window || buffer.times.size() >= most) {
        full = true;
        return false;
    }
    buffer.values.push_back(value);
    buffer.times.push_back(time);
    return true;
}

std::optional<std::size_t> followSignalBuffer(TimedSignalBuffer& copy, const TimedSignalBuffer& source) {
    std::deque<double>& times = copy.times;
    std::deque<double>& values = copy.values;
    const std::size_t n = times.size();
    const std::size_t m = source.times.size();
    if (n == 0 || values.size() != n || m == 0 || source.values.size() != m) {
        return std::nullopt;
    }
    // The copy's newest sample in the source, found by its time: the one sample of that time, of the same value.
    const double newest = times.back();
    const auto at = std::lower_bound(source.times.begin(), source.times.end(), newest);
    const auto j = static_cast<std::size_t>(at - source.times.begin());
    if (j == m || *at != newest || !sameValue(source.values[j], values.back()) ||
        (j + 1 < m && source.times[j + 1] == newest) || j + 1 > n) {
        return std::nullopt;
    }
    // Then the source starts where the copy, without the samples it dropped, does.
    const std::size_t dropped = n - 1 - j;
    if (times[dropped] != source.times.front() || !sameValue(values[dropped], source.values.front())) {
        return std::nullopt;
    }
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(dropped));
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(dropped));
    times.insert(times.end(), source.times.begin() + static_cast<std::ptrdiff_t>(j + 1), source.times.end());
    values.insert(values.end(), source.values.begin() + static_cast<std::ptrdiff_t>(j + 1), source.values.end());
    return dropped;
}

double captureSampleRate(std::uint32_t decimation) {
    return 1.0 / (std::ldexp(1.0, static_cast<int>(decimation)) * 1e-7);
}

std::uint64_t captureMaxSamples(double duration, std::uint32_t decimation) {
    const double samples = captureSampleRate(decimation) * duration;
    if (!(samples > 0.0)) {
        return 0;
    }
    if (samples >= static_cast<double>(kMaxCaptureSamples)) {
        return kMaxCaptureSamples;
    }
    // Rates are not exact in binary: 1 s at 10 MHz must give 10,000,000, not one less.
    return static_cast<std::uint64_t>(samples + 1e-6);
}
