#include "waveviewer/LogWaves.h"

#include <cmath>
#include <limits>

namespace wave_viewer {

double logChunkSpan(const Log& log, double pointsPerScreen, double chunkDivisor) {
    if (log.signals.empty()) {
        return 0.0;
    }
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
    wave->times = WaveTimes(signal.times, logTimeOrigin(log));
    wave->values = signal.values;
    wave->samplingTime = log.samplePeriod;
    wave->unit = signal.unit;
    return wave;
}

std::unique_ptr<AxisAdapter> makeValueAxis(const std::shared_ptr<Canvas>& canvas, const LogColumn& values) {
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    for (const double value : values) {
        if (std::isfinite(value)) {
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
    }
    if (smallest > largest) {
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

} // namespace wave_viewer
