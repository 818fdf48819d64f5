#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "waveviewer/AxisAdapter.h"
#include "waveviewer/BuildControl.h"
#include "waveviewer/Wave.h"

namespace wave_viewer {

// One chunk of a level: the positions first to last, inclusive, in the level's sample list.
struct Chunk {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const Chunk&) const = default;
};

// One level of detail: the samples it keeps, as indices into the wave, and its chunks. Level 0 keeps every sample and
// stores no index; a level whose decimation kept every sample shares the list of the level before.
struct Level {
    std::shared_ptr<const std::vector<std::uint32_t>> samples; // null: every sample of the wave
    std::size_t sampleCount = 0;
    std::vector<Chunk> chunks;
    double chunkSpan = 0.0; // seconds: chunk k belongs to the times k * chunkSpan up to (k + 1) * chunkSpan

    // The wave's index of the sample at this position of the level.
    std::size_t sampleIndex(std::size_t position) const { return samples ? (*samples)[position] : position; }
};
using Levels = std::vector<Level>;

// Builds a wave's pyramid of levels of detail. Chunk k of a level covers the times k * S to (k + 1) * S from time 0,
// S being the level's chunk span, and shares its last three samples with the next chunk; each level's chunks span
// `factor` times as long as the level below, and its samples are the previous level's decimated to at most a third.
//
// The pyramid holds indices into the wave's own columns, never copies of times or values, so that it costs a few
// bytes per sample; the points of a chunk are made when it is shown (`chunkPoints`).
class Downsampler {
public:
    // No level-0 chunking makes more than this many chunks above the sample count: a chunk span far too short for
    // the recording is refused rather than filled with repeats.
    static constexpr std::size_t CHUNK_SLACK = 64;

    Downsampler(double levelFactor, double firstChunkSpan) : factor(levelFactor), chunkSpan(firstChunkSpan) {}

    // Builds the whole pyramid into `levels` (emptied first). Throws WaveRefusal, with a message for the user, for a
    // wave that cannot be chunked (see findWaveFault), for a chunk span or factor that is not a positive finite
    // number (above 1 for the factor), and for a chunk span that would make more chunks than the wave has samples
    // (plus CHUNK_SLACK).
    void createZ(const Wave& wave, AxisAdapter* xAxis, AxisAdapter* yAxis, Levels& levels);

    // Why this downsampler cannot build the pyramid of the wave (its chunk span or factor, or a chunk span that would
    // make more chunks than the wave has samples plus CHUNK_SLACK), or nothing when it can. The wave's own faults are
    // findWaveFault's.
    std::optional<std::string> findPyramidFault(const Wave& wave) const;

    // Appends the chunk of positions start to end of the level's samples, each limited to the last sample.
    void addPolygons(std::size_t sampleCount, std::size_t start, std::size_t end, Level& level) const;

    double factor;    // ratio between successive levels
    double chunkSpan; // seconds per chunk; after createZ, the span of the coarsest level's chunks
    AxisAdapter* xAxis = nullptr;
    AxisAdapter* yAxis = nullptr;
    // When set, createZ counts the samples it has gone through there and throws BuildControl::Stopped soon after a
    // stop is asked for.
    BuildControl* control = nullptr;
};

// Where the samples drawn reach an infinity, which no scale holds: a stroke from the point (x, y) of the wave's line
// to the edge of the view on the side to which scene y runs with `toward` (-1 or +1), as a spike that leaves the scale.
struct Spike {
    double x = 0.0;
    double y = 0.0;
    double toward = -1.0;
    bool operator==(const Spike&) const = default;
};

// The points of one chunk in scene pixels, x measured from `originX` (the pixel of the chunk's first sample), so that
// points far along a long recording keep their precision once the toolkit turns them into floats. Where the line's
// points are taken apart from its infinite samples (see liftInfinities), those are its spikes, x measured likewise.
struct ChunkPoints {
    double originX = 0.0;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<Spike> spikes;
};

// Calls `point(x - originX, y)` for every sample of chunk `chunk` of `level` and returns originX.
template <typename Point>
double forEachChunkPoint(const Wave& wave, const Level& level, std::size_t chunk, const AxisAdapter& xAxis,
                         const AxisAdapter& yAxis, Point&& point) {
    const Chunk& range = level.chunks.at(chunk);
    const double originX = xAxis.toPixel(wave.times[level.sampleIndex(range.first)]);
    for (std::size_t position = range.first; position <= range.last; ++position) {
        const std::size_t i = level.sampleIndex(position);
        point(xAxis.toPixel(wave.times[i]) - originX, yAxis.toPixel(wave.values[i]));
    }
    return originX;
}

ChunkPoints chunkPoints(const Wave& wave, const Level& level, std::size_t chunk, const AxisAdapter& xAxis,
                        const AxisAdapter& yAxis);

// What a wave shows for a zoom and a centre time: the level, the chunk it counts as current, and the chunks of its
// left, central and right item, -1 where an item shows nothing.
struct ChunkChoice {
    int level = 0;
    int chunk = 0;
    int left = -1;
    int central = -1;
    int right = -1;
    bool operator==(const ChunkChoice&) const = default;
};

// The level that suits `zoom` (level l from factor^-l down to just above factor^-(l+1), level 0 above 1) and, on it,
// the chunk whose span holds `centre` (the first or the last where the centre lies beyond them) with its two
// neighbours: each reaches a whole chunk span beyond the centre, more than the view that suits the level spans. The
// coarsest level always shows its first three chunks. Any zoom and centre give a choice within the levels.
ChunkChoice chooseChunks(const Levels& levels, double factor, double zoom, double centre);

} // namespace wave_viewer
