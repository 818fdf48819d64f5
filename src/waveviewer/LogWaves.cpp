/*
 * Turns a log into the parts its waves are drawn from: a chunk length, one time axis, and for each
 * signal a wave and a value axis. The functions keep no state between calls; makeWave takes its
 * time shift from logTimeOrigin. Both makeValueAxis overloads only look for the finite range and
 * leave its layout and fallback to valueAxis.
 */
#include "waveviewer/LogWaves.h"

#include <cmath>
#include <limits>

namespace wave_viewer {

double logChunkSpan(const Log& log, double pointsPerScreen, double chunkDivisor) {
    if (log.signals.empty()) {
        return 0.0;
    }
    // A period of 0.001 s, 6000 points, 2 signals and a divisor of 3 give 1 s, which is 1000
    // samples a wave.
    return log.samplePeriod * pointsPerScreen / static_cast<double>(log.signals.size()) / chunkDivisor;
}

std::shared_ptr<AxisAdapter> makeTimeAxis(const std::shared_ptr<Canvas>& canvas, double chunkSpan, double margin,
                                          double levelFactor, double endTime) {
    auto axis = std::make_shared<AxisAdapter>();
    axis->canvas = canvas;
    axis->min = 0.0;
    axis->max = chunkSpan * margin / levelFactor;
    axis->dataMin = 0.0;
    axis->dataMax = endTime;
    axis->unit = "s";
    axis->inverted = false;
    axis->negate = true;
    const double width = canvas->width;
    // A span of 0 would divide by zero here, so the scale falls back to the width.
    axis->scale = axis->max > 0.0 ? width / axis->max : width;
    return axis;
}

double logTimeOrigin(const Log& log) {
    if (log.signals.empty() || log.signals.front().times.empty()) {
        return 0.0;
    }
    return log.signals.front().times.front();
}

std::unique_ptr<Wave> makeWave(const Log& log, const LogSignal& signal) {
    auto wave = std::make_unique<Wave>();
    // The origin comes from the log's first signal, not this one, which keeps signals aligned:
    // with origin 5.0, a signal that begins at 5.2 starts at 0.2.
    wave->times = WaveTimes(signal.times, logTimeOrigin(log));
    wave->values = signal.values;
    wave->samplingTime = log.samplePeriod;
    wave->unit = signal.unit;
    return wave;
}

namespace {

// The value axis over smallest to largest; 0 to 1 when there is no finite value between them.
std::unique_ptr<AxisAdapter> valueAxis(const std::shared_ptr<Canvas>& canvas, double smallest, double largest) {
    // Written as a negation so that a NaN bound takes the fallback as well as a reversed pair.
    if (!(smallest <= largest)) {
        smallest = 0.0;
        largest = 1.0;
    }
    auto axis = std::make_unique<AxisAdapter>();
    axis->canvas = canvas;
    axis->min = smallest;
    axis->dataMin = smallest;
    axis->max = largest;
    axis->dataMax = largest;
    axis->unit = "s";
    axis->inverted = true;
    axis->negate = true;
    const double height = canvas->height;
    axis->scale = largest > smallest ? height / (largest - smallest) : height;
    return axis;
}

} // namespace

std::unique_ptr<AxisAdapter> makeValueAxis(const std::shared_ptr<Canvas>& canvas, const LogColumn& values) {
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    for (const double value : values) {
        if (std::isfinite(value)) {
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
    }
    return valueAxis(canvas, smallest, largest);
}

std::unique_ptr<AxisAdapter> makeValueAxis(const std::shared_ptr<Canvas>& canvas, const LogColumn& values,
                                           const ValueExtremes& extremes) {
    // The first lowest and highest finite values of them all; the first value, whatever it is, when none is finite.
    const ValueExtremes::Found found = extremes.find(values, 0, values.size());
    if (values.empty() || !std::isfinite(values[found.lowest]) || !std::isfinite(values[found.highest])) {
        // A reversed pair makes valueAxis choose 0 to 1.
        return valueAxis(canvas, 1.0, 0.0);
    }
    return valueAxis(canvas, values[found.lowest], values[found.highest]);
}

} // namespace wave_viewer
