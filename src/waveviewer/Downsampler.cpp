/*
 * Reduces a recording to levels of detail, each a set of samples cut into overlapping time chunks,
 * and picks the chunks to draw. createZ checks the wave, sets up level 0 over every sample, then
 * alternates decimate and chunk until a level has three chunks or fewer. It enlarges the member
 * chunkSpan for each new level and chunk reads it, so that order matters. chooseChunks relies on
 * chunk numbers matching time, and chunkPoints turns a chunk into coordinates.
 */
#include "waveviewer/Downsampler.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace wave_viewer {

namespace {

// The time of position `position` of a level.
struct LevelTimes {
    const Wave& wave;
    const Level& level;
    double operator[](std::size_t position) const { return wave.times[level.sampleIndex(position)]; }
};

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
    if (std::optional<std::string> fault = findWaveFault(wave)) {
        throw WaveRefusal(*fault);
    }
    const std::size_t n = wave.size();
    levels.push_back(Level{nullptr, n, {}});
    if (n <= 2) {
        return;
    }
    if (!(std::isfinite(chunkSpan) && chunkSpan > 0.0)) {
        throw WaveRefusal("The chunk span of the wave is " + describe(chunkSpan) +
                          " s; it must be a positive finite number.");
    }
    // The negated form also refuses NaN. With a ratio of 1 or less the spans would not grow, and
    // the loop below might never get down to three chunks.
    if (!(std::isfinite(factor) && factor > 1.0)) {
        throw WaveRefusal("The ratio between levels of detail is " + describe(factor) + "; it must be above 1.");
    }
    // One chunk per chunk span from time 0 to the last sample: refuse before making them when that is absurd.
    const double intervals = std::floor(wave.times.back() / chunkSpan) + 1.0;
    if (!(intervals <= static_cast<double>(n + CHUNK_SLACK))) {
        throw WaveRefusal("A recording of " + describe(wave.times.back()) + " s in chunks of " + describe(chunkSpan) +
                          " s would make " + describe(intervals) + " chunks of " + std::to_string(n) +
                          " samples; at most " + std::to_string(n + CHUNK_SLACK) + " are allowed.");
    }

    chunk(wave, levels.back());
    double samplingTime = wave.samplingTime;
    while (levels.back().chunks.size() > 3) {
        chunkSpan *= factor;
        samplingTime *= factor;
        const Level& previous = levels.back();
        Level next;
        // samplingTime has already grown here: at a ratio of 2 the first window covers 8 sampling
        // times, and since decimate keeps at most 4 samples of a window, evenly spaced samples are
        // about halved.
        next.samples = decimate(wave, previous, 4.0 * samplingTime);
        next.sampleCount = next.samples->size();
        if (next.sampleCount == previous.sampleCount) {
            next.samples = previous.samples; // nothing was dropped: share the list (null for all samples)
        }
        // The reference previous points into levels and may dangle once this push moves the
        // elements, so it must not be used below.
        levels.push_back(std::move(next));
        chunk(wave, levels.back());
    }
}

void Downsampler::report(std::size_t& reported, std::size_t position) const {
    constexpr std::size_t EVERY = std::size_t{1} << 18;
    if (control == nullptr || position < reported + EVERY) {
        return;
    }
    control->advance(position - reported);
    reported = position;
    control->check();
}

void Downsampler::addPolygons(std::size_t sampleCount, std::size_t start, std::size_t end, Level& level) const {
    if (sampleCount == 0) {
        return;
    }
    // chunk passes an end equal to the sample count when the samples run out; the clamp makes it
    // the last sample.
    start = std::min(start, sampleCount - 1);
    end = std::min(end, sampleCount - 1);
    level.chunks.push_back(Chunk{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
}

// Chunk number k - 1 belongs to the span from (k - 1) * S to k * S and runs on to the first sample
// at or after that end. Times 0 to 5 with a span of 2 give the position ranges 0-2, 0-4 and 2-5.
void Downsampler::chunk(const Wave& wave, Level& level) const {
    level.chunkSpan = chunkSpan;
    const std::size_t n = level.sampleCount;
    if (n <= 2) {
        return;
    }
    const LevelTimes t{wave, level};
    const std::size_t limit = n + CHUNK_SLACK;
    std::size_t s = 0;
    std::size_t p = 0;
    std::size_t reported = 0;
    for (std::size_t k = 1;; ++k) {
        report(reported, p);
        // Boundary k * S, not a running sum, so that no rounding piles up over thousands of chunks.
        const double boundary = static_cast<double>(k) * chunkSpan;
        std::size_t e = p + 1;
        while (e < n && !(t[e] >= boundary)) {
            ++e;
        }
        addPolygons(n, s, e, level);
        if (e == n || level.chunks.size() >= limit) {
            if (control != nullptr) {
                control->advance(n - reported);
            }
            break;
        }
        // The next chunk starts two samples back, so the line across the boundary is in both.
        s = e >= 2 ? e - 2 : 0;
        // Stepping back one makes the scan test e again: a gap longer than a span then yields a
        // chunk for each empty span, which keeps chunk numbers in step with time.
        p = e - 1;
    }
}

std::shared_ptr<const std::vector<std::uint32_t>> Downsampler::decimate(const Wave& wave, const Level& level,
                                                                        double window) const {
    const std::size_t n = level.sampleCount;
    const LevelTimes t{wave, level};
    auto kept = std::make_shared<std::vector<std::uint32_t>>();
    kept->reserve(n / 3 + 4);
    const auto keep = [&](std::size_t position) {
        // Stores the index into the wave, not the position in this level, so a level is never read
        // through the one before it.
        kept->push_back(static_cast<std::uint32_t>(level.sampleIndex(position)));
    };
    std::size_t i = 0;
    std::size_t reported = 0;
    while (i < n) {
        report(reported, i);
        // A window opens at the first sample left over, not on a fixed grid, so a gap costs no
        // empty windows.
        const double end = t[i] + window;
        std::size_t j = i + 1;
        while (j < n && !(t[j] >= end)) {
            ++j;
        }
        const std::size_t last = j - 1;
        if (last == i) {
            keep(i);
            i = j;
            continue;
        }
        std::size_t highest = i;
        std::size_t lowest = i;
        double high = wave.values[level.sampleIndex(i)];
        double low = high;
        for (std::size_t position = i + 1; position <= last; ++position) {
            const double value = wave.values[level.sampleIndex(position)];
            if (value > high) {
                high = value;
                highest = position;
            }
            if (value < low) {
                low = value;
                lowest = position;
            }
        }
        // Ordered by position and with repeats skipped, so the list stays in rising time order.
        // Values 5, 7, 6, 8 keep only positions 0 and 3, while 3, 9, 1, 5 keep all four.
        const std::size_t a = std::min(highest, lowest);
        const std::size_t b = std::max(highest, lowest);
        keep(i);
        if (a != i) {
            keep(a);
        }
        if (b != a) {
            keep(b);
        }
        if (last != b) {
            keep(last);
        }
        i = j;
    }
    if (control != nullptr) {
        control->advance(n - reported);
    }
    if (kept->capacity() > kept->size() + kept->size() / 8 + 16) {
        kept->shrink_to_fit();
    }
    return kept;
}

ChunkPoints chunkPoints(const Wave& wave, const Level& level, std::size_t chunk, const AxisAdapter& xAxis,
                        const AxisAdapter& yAxis) {
    ChunkPoints points;
    const Chunk& range = level.chunks.at(chunk);
    // Both ends are inclusive; the count only sizes the buffers.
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
    // With a span of 10 s, a centre at 25 s gives chunk 2; a centre outside the recording is
    // limited to the first or last chunk.
    double k = std::isnan(place) ? 0.0 : std::floor(place);
    k = std::max(std::min(k, static_cast<double>(n - 1)), 0.0);
    const int chunk = static_cast<int>(k);

    // createZ stops at three chunks or fewer, so the coarsest level is shown whole, wherever the
    // centre lies.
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
