#include "model/signals/SignalBuffers.h"

#include <cmath>

bool appendToSignalBuffer(TimedSignalBuffer& buffer, const SignalBufferConfiguration& configuration, bool& full,
                          double value, double time) {
    if (full) {
        return false;
    }
    const double window = configuration.timeSpan;
    if (configuration.rolling) {
        buffer.values.push_back(value);
        buffer.times.push_back(time);
        // A sample exactly one window older than the newest stays.
        while (!buffer.times.empty() && time - buffer.times.front() > window) {
            buffer.times.pop_front();
            buffer.values.pop_front();
        }
        return true;
    }
    const double first = buffer.times.empty() ? time : buffer.times.front();
    if (time - first > window) {
        full = true;
        return false;
    }
    buffer.values.push_back(value);
    buffer.times.push_back(time);
    return true;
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
