#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/LevelRules.h"

namespace wave_viewer {

// Builds the levels of detail above the first (see Downsampler::createZ) from the samples that the first level's
// decimation keeps, handed over one at a time, in order, as the wave's samples are read once: every level is built as
// the samples pass, each level's decimation feeding the next, so that no level reads the wave again. The first level
// (every sample, its chunks and its decimation windows) is walked by the caller (see LevelsPass), once for all the
// waves that share its times. The samples are gathered and worked through a batch at a time, level by level.
//
// The levels are those that walking the wave level by level makes, number for number.
class PyramidBuilder {
public:
    // For a wave of `sampleCount` samples (more than two), its level-0 chunks `firstChunkSpan` seconds long and each
    // level above `factor` times longer (a finite number above 1), its sampling period `samplingTime`, its last
    // sample's time `lastTime`.
    PyramidBuilder(std::size_t sampleCount, double factor, double firstChunkSpan, double samplingTime, double lastTime);
    ~PyramidBuilder();
    PyramidBuilder(const PyramidBuilder&) = delete;
    PyramidBuilder& operator=(const PyramidBuilder&) = delete;

    // Whether any level above the first can be needed: without one, nothing need be kept.
    bool buildsAbove() const { return !above_.empty(); }
    // The span of the windows that level 0 is decimated in.
    double firstWindow() const { return firstWindow_; }
    // The next sample that level 0's decimation keeps: the wave's index, its time (from the origin) and its value.
    void keep(std::uint32_t index, double time, double value) {
        if (!above_.empty()) {
            above_.front()->take(index, time, value);
        }
    }
    // The levels, once every kept sample came: level 0 with the chunks given, then as many levels as have more than
    // three chunks below them. `coarsestChunkSpan` receives the span of the last level's chunks.
    Levels finish(std::vector<Chunk> firstLevelChunks, double& coarsestChunkSpan);

private:
    // Samples gathered for a stage: index in the wave, time and value.
    static constexpr std::size_t BATCH = 512;

    // One level above the first as its samples pass: its chunks, and the decimation of its samples into the level
    // above it.
    class Stage {
    public:
        // Level `level`, of at most `mostSamples` samples, its last time `lastTime`.
        Stage(std::size_t level, double chunkSpan, double window, std::size_t mostSamples, double lastTime,
              Stage* above);

        // This level's next sample.
        void take(std::uint32_t index, double time, double value) {
            indices_[gathered_] = index;
            times_[gathered_] = time;
            values_[gathered_] = value;
            if (++gathered_ == BATCH) {
                work();
            }
        }
        // Works through the samples gathered.
        void work();
        // Ends the last window and hands its samples to the level above.
        void flush();

        std::size_t level;
        ChunkCutter chunks;
        std::size_t count = 0;
        std::shared_ptr<std::vector<std::uint32_t>> kept; // the wave's indices of this level's samples

    private:
        struct Sample {
            std::uint32_t index;
            double time;
            double value;
        };
        void keepWindow(const Sample& first, const Sample& lowest, const Sample& highest, const Sample& last);

        WindowStarts windows_;
        // The decimation window open, if any: its first, lowest, highest and last sample.
        Sample first_{};
        Sample lowest_{};
        Sample highest_{};
        Sample last_{};
        Stage* above_;
        std::size_t gathered_ = 0;
        std::array<std::uint32_t, BATCH> indices_{};
        std::array<double, BATCH> times_{};
        std::array<double, BATCH> values_{};
    };

    std::size_t sampleCount_;
    double firstChunkSpan_;
    double firstWindow_;
    std::vector<std::unique_ptr<Stage>> above_; // levels 1, 2, ... up to the highest that can be needed
};

} // namespace wave_viewer
