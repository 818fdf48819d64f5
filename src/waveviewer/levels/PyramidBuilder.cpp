#include "waveviewer/levels/PyramidBuilder.h"

#include "waveviewer/levels/HugePages.h"

#include <algorithm>
#include <cstdint>

namespace wave_viewer {

PyramidBuilder::Stage::Stage(std::size_t levelIn, double chunkSpan, double window, std::size_t mostSamples,
                             double lastTime, Stage* above)
    : level(levelIn), chunks(chunkSpan, lastTime), kept(std::make_shared<std::vector<std::uint32_t>>()),
      windows_(window), above_(above) {
    // Room for every sample the level can keep, so that the list is never moved while it is written.
    kept->reserve(mostSamples);
    preferHugePages(kept->data(), mostSamples * sizeof(std::uint32_t));
}

// The chunks and windows as LevelRules make them; the extremes of the window open are followed a batch at a time.
void PyramidBuilder::Stage::work() {
    const std::size_t gathered = gathered_;
    gathered_ = 0;
    kept->insert(kept->end(), indices_.begin(), indices_.begin() + static_cast<std::ptrdiff_t>(gathered));
    for (std::size_t j = count == 0 ? 1 : 0; j < gathered; ++j) {
        chunks.pass(count + j, times_[j]);
    }
    count += gathered;
    if (above_ == nullptr) {
        return;
    }
    // The window's samples as positions in the batch while the batch goes (-1: the one carried from a batch before),
    // and its extremes' values: few enough to stay in registers.
    const auto sampleAt = [this](std::ptrdiff_t j, const Sample& carried) {
        return j >= 0 ? Sample{indices_[static_cast<std::size_t>(j)], times_[static_cast<std::size_t>(j)],
                               values_[static_cast<std::size_t>(j)]}
                      : carried;
    };
    WindowStarts windows = windows_;
    std::ptrdiff_t firstAt = -1;
    std::ptrdiff_t lowestAt = -1;
    std::ptrdiff_t highestAt = -1;
    double low = lowest_.value;
    double high = highest_.value;
    for (std::size_t j = 0; j < gathered; ++j) {
        const auto at = static_cast<std::ptrdiff_t>(j);
        const double value = values_[j];
        const bool wasOpen = windows.open();
        if (!windows.begins(times_[j])) {
            // Which sample is the highest or lowest so far is as good as random: taken without a branch.
            const bool higher = value > high;
            const bool lower = value < low;
            highestAt = higher ? at : highestAt;
            high = higher ? value : high;
            lowestAt = lower ? at : lowestAt;
            low = lower ? value : low;
            continue;
        }
        if (wasOpen) {
            keepWindow(sampleAt(firstAt, first_), sampleAt(lowestAt, lowest_), sampleAt(highestAt, highest_),
                       sampleAt(at - 1, last_));
        }
        firstAt = at;
        lowestAt = at;
        highestAt = at;
        low = value;
        high = value;
    }
    // What the window still open holds, carried into the next batch.
    if (gathered > 0 && windows.open()) {
        first_ = sampleAt(firstAt, first_);
        lowest_ = sampleAt(lowestAt, lowest_);
        highest_ = sampleAt(highestAt, highest_);
        last_ = sampleAt(static_cast<std::ptrdiff_t>(gathered) - 1, last_);
    }
    windows_ = windows;
}

void PyramidBuilder::Stage::flush() {
    if (windows_.open()) {
        keepWindow(first_, lowest_, highest_, last_);
        windows_ = WindowStarts(windows_.span());
    }
}

void PyramidBuilder::Stage::keepWindow(const Sample& first, const Sample& lowest, const Sample& highest,
                                       const Sample& last) {
    keepOfWindow(
        first, lowest, highest, last, [](const Sample& sample) { return sample.index; },
        [this](const Sample& sample) { above_->take(sample.index, sample.time, sample.value); });
}

PyramidBuilder::PyramidBuilder(std::size_t sampleCount, double factor, double firstChunkSpan, double samplingTime,
                               double lastTime)
    : sampleCount_(sampleCount), firstChunkSpan_(firstChunkSpan), firstWindow_(4.0 * (samplingTime * factor)) {
    // The spans and periods level by level, multiplied as createZ did. A level whose boundary 3 lies beyond the last
    // sample has at most three chunks: no level above it is made.
    std::vector<double> spans{firstChunkSpan};
    std::vector<double> windows{firstWindow_};
    double period = samplingTime * factor;
    while (!(3.0 * spans.back() > lastTime) && spans.back() * factor > spans.back()) {
        spans.push_back(spans.back() * factor);
        period *= factor;
        windows.push_back(4.0 * period);
    }
    // The most samples each level can keep, from the windows of the level below it.
    const std::size_t levels = spans.size();
    std::vector<std::size_t> most{sampleCount};
    for (std::size_t l = 1; l < levels; ++l) {
        most.push_back(mostKept(most.back(), lastTime, windows[l - 1]));
    }
    // Made from the top down, each stage feeding the one above it.
    above_.resize(levels - 1);
    for (std::size_t l = levels - 1; l >= 1; --l) {
        Stage* next = l + 1 < levels ? above_[l].get() : nullptr;
        above_[l - 1] = std::make_unique<Stage>(l, spans[l], windows[l], most[l], lastTime, next);
    }
}

PyramidBuilder::~PyramidBuilder() = default;

Levels PyramidBuilder::finish(std::vector<Chunk> firstLevelChunks, double& coarsestChunkSpan) {
    Levels levels;
    levels.push_back(Level{nullptr, sampleCount_, std::move(firstLevelChunks), firstChunkSpan_});
    coarsestChunkSpan = firstChunkSpan_;
    for (std::size_t l = 1; levels.back().chunks.size() > 3 && l <= above_.size(); ++l) {
        Stage& stage = *above_[l - 1];
        stage.work();
        Level level;
        level.sampleCount = stage.count;
        level.chunkSpan = stage.chunks.span();
        level.chunks = stage.chunks.take(stage.count);
        if (stage.count == levels.back().sampleCount) {
            level.samples = levels.back().samples; // nothing was dropped: share the list (null for all samples)
        } else {
            level.samples = std::move(stage.kept);
        }
        stage.kept.reset();
        coarsestChunkSpan = level.chunkSpan;
        levels.push_back(std::move(level));
        if (l < above_.size()) {
            stage.flush();
        }
    }
    above_.clear();
    return levels;
}

} // namespace wave_viewer
