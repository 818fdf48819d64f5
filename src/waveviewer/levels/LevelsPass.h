#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/resources/LogColumn.h"
#include "waveviewer/BuildControl.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/PyramidBuilder.h"
#include "waveviewer/levels/ValueExtremes.h"

namespace wave_viewer {

// The levels of detail (see Downsampler::createZ) and, when asked, the tables of value extremes (ValueExtremes) of
// waves that share one column of times, built in one pass over their samples. The samples are read a block of records
// at a time: the times once for all the waves (whether they are finite and increasing, the first level's chunks and
// where its decimation windows begin), then each wave's values of the block, which the times' reading has just brought
// into the cache. For a log mapped from its file, where each record holds the time and every signal's value, the file
// is so read once, not once per signal and purpose.
//
// The levels and tables are those that createZ and ValueExtremes' constructor make of each wave alone.
class LevelsPass {
public:
    struct Recipe {
        double factor = 3.0;
        double chunkSpan = 0.0;
        double samplingTime = 0.0;
        bool extremes = true; // build the tables of extremes as well
    };

    // The waves' times and their values, one column per wave, each as long as the times. The pyramid's numbers
    // must have been checked as createZ checks them (a positive finite chunk span, a factor above 1, no more chunks
    // than samples and the slack); `times` may hold anything. The columns must outlive the pass.
    LevelsPass(const WaveTimes& times, std::vector<const LogColumn*> values, const Recipe& recipe,
               BuildControl* control = nullptr);
    ~LevelsPass();
    LevelsPass(const LevelsPass&) = delete;
    LevelsPass& operator=(const LevelsPass&) = delete;

    // Reads every sample once. False, building nothing, when a time is not finite or does not come after the one
    // before it (findWaveFault says which). Throws BuildControl::Stopped when the control asks it to stop, looked at
    // before each page of records: each may be read back from a slow disk.
    bool run();

    // Wave k's levels, with the span of its coarsest level's chunks, once run.
    Levels takeLevels(std::size_t k, double& coarsestChunkSpan);
    // Wave k's tables of extremes, once run.
    ValueExtremes takeExtremes(std::size_t k);

private:
    // The decimation window of level 0 that is open for one wave: its lowest and highest sample so far.
    struct Window {
        std::size_t lowest = 0;
        std::size_t highest = 0;
        double low = 0.0;
        double high = 0.0;
    };

    // Wave k's values of the records [first, end), a block of the tables of extremes: the block's extremes, and its
    // decimation windows, of which those in starts[0 .. count) begin new ones (none without `starts`).
    void readBlock(std::size_t k, std::size_t first, std::size_t end, const std::size_t* starts, std::size_t count);
    // Hands the samples that wave k's window [first, last] keeps to the levels above.
    void keepWindow(std::size_t k, std::size_t first, std::size_t last);

    const WaveTimes& times_;
    std::vector<const LogColumn*> values_;
    Recipe recipe_;
    BuildControl* control_;
    bool pyramid_ = false; // more than two samples: levels with chunks
    std::vector<std::unique_ptr<PyramidBuilder>> builders_;
    std::vector<Window> windows_;
    std::vector<ValueExtremes> extremes_;
    std::vector<Chunk> firstChunks_;
    std::size_t windowFirst_ = 0; // where the open windows began
};

} // namespace wave_viewer
