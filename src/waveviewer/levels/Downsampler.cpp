#include "waveviewer/levels/Downsampler.h"

#include "waveviewer/levels/LevelsPass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace wave_viewer {

namespace {

std::string describe(double number) {
    std::ostringstream text;
    text.precision(6);
    text << number;
    return text.str();
}

} // namespace

void Downsampler::createZ(const Wave& wave, AxisAdapter* x, AxisAdapter* y, Levels& levels) {
    xAxis = x;
    yAxis = y;
    levels.clear();
    const std::size_t n = wave.size();
    // What findWaveFault tells without reading every time, first; the times are read by the pass below.
    if (wave.values.size() != n || n > std::numeric_limits<std::uint32_t>::max() || n <= 2 ||
        !(std::isfinite(wave.samplingTime) && wave.samplingTime > 0.0)) {
        if (std::optional<std::string> fault = findWaveFault(wave)) {
            throw WaveRefusal(*fault);
        }
    }
    if (n <= 2) {
        levels.push_back(Level{nullptr, n, {}});
        return;
    }
    if (std::optional<std::string> refusal = findPyramidFault(wave)) {
        // A fault of the wave itself is told first.
        throw WaveRefusal(findWaveFault(wave).value_or(*refusal));
    }
    LevelsPass pass(wave.times, {&wave.values}, {factor, chunkSpan, wave.samplingTime, false}, control);
    if (!pass.run()) {
        throw WaveRefusal(findWaveFault(wave).value_or("Its sample times cannot be read."));
    }
    levels = pass.takeLevels(0, chunkSpan);
}

std::optional<std::string> Downsampler::findPyramidFault(const Wave& wave) const {
    const std::size_t n = wave.size();
    if (!(std::isfinite(chunkSpan) && chunkSpan > 0.0)) {
        return "The chunk span of the wave is " + describe(chunkSpan) + " s; it must be a positive finite number.";
    }
    if (!(std::isfinite(factor) && factor > 1.0)) {
        return "The ratio between levels of detail is " + describe(factor) + "; it must be above 1.";
    }
    // One chunk per chunk span from time 0 to the last sample: refuse before making them when that is absurd.
    const double intervals = std::floor(wave.times.back() / chunkSpan) + 1.0;
    if (!(intervals <= static_cast<double>(n + CHUNK_SLACK))) {
        return "A recording of " + describe(wave.times.back()) + " s in chunks of " + describe(chunkSpan) +
               " s would make " + describe(intervals) + " chunks of " + std::to_string(n) + " samples; at most " +
               std::to_string(n + CHUNK_SLACK) + " are allowed.";
    }
    return std::nullopt;
}

void Downsampler::addPolygons(std::size_t sampleCount, std::size_t start, std::size_t end, Level& level) const {
    if (sampleCount == 0) {
        return;
    }
    start = std::min(start, sampleCount - 1);
    end = std::min(end, sampleCount - 1);
    level.chunks.push_back(Chunk{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
}

ChunkPoints chunkPoints(const Wave& wave, const Level& level, std::size_t chunk, const AxisAdapter& xAxis,
                        const AxisAdapter& yAxis) {
    ChunkPoints points;
    const Chunk& range = level.chunks.at(chunk);
    const std::size_t count = range.last >= range.first ? range.last - range.first + 1 : 0;
    points.xs.reserve(count);
    points.ys.reserve(count);
    points.originX = forEachChunkPoint(wave, level, chunk, xAxis, yAxis, [&](double x, double y) {
        points.xs.push_back(x);
        points.ys.push_back(y);
    });
    return points;
}

ChunkChoice chooseChunks(const Levels& levels, double factor, double zoom, double centre) {
    ChunkChoice choice;
    const int levelCount = static_cast<int>(levels.size());
    // Worked in double and limited before any conversion: a zoom of 0, NaN or infinity still picks a level.
    const double raw = -std::trunc(std::log(zoom) / std::log(factor));
    double level = std::isnan(raw) ? 0.0 : std::min(raw, static_cast<double>(levelCount - 1));
    level = std::max(level, 0.0);
    choice.level = static_cast<int>(level);
    if (levelCount == 0) {
        choice.level = 0;
        choice.chunk = 0;
        return choice;
    }
    const Level& shown = levels[static_cast<std::size_t>(choice.level)];
    const int n = static_cast<int>(shown.chunks.size());
    if (n == 0) {
        choice.chunk = 0;
        return choice;
    }
    // The chunk of the centre's own span. A chunk found in proportion to the recording's length instead can be the
    // next one, which starts up to a chunk after the centre: the view left of it then showed nothing.
    const double place = shown.chunkSpan > 0.0 ? centre / shown.chunkSpan : 0.0;
    double k = std::isnan(place) ? 0.0 : std::floor(place);
    k = std::max(std::min(k, static_cast<double>(n - 1)), 0.0);
    const int chunk = static_cast<int>(k);

    if (choice.level == levelCount - 1) {
        if (n >= 2) {
            choice.left = 0;
            choice.central = 1;
            choice.right = n >= 3 ? 2 : -1;
            choice.chunk = 1;
        } else {
            choice.central = 0;
            choice.chunk = 0;
        }
        return choice;
    }
    choice.chunk = chunk;
    choice.left = chunk <= 0 ? -1 : chunk - 1;
    choice.central = chunk;
    choice.right = chunk + 1 <= n - 1 ? chunk + 1 : -1;
    return choice;
}

} // namespace wave_viewer
