#include "waveviewer/levels/PyramidBuilder.h"

#include <algorithm>

namespace wave_viewer {

PyramidBuilder::Stage::Stage(std::size_t levelIn, double chunkSpanIn, double window, std::size_t expectedSamples,
                             Stage* above)
    : level(levelIn), chunkSpan(chunkSpanIn), kept(std::make_shared<std::vector<std::uint32_t>>()), window_(window),
      boundary_(chunkSpanIn), above_(above) {
    kept->reserve(expectedSamples);
}

// The chunk that ends at boundary k * S ends at the first position after its start's successor whose time reaches
// the boundary; the next chunk starts two positions before that one and looks for the next boundary from it on. A
// position past several boundaries (a gap) ends a chunk for each. The decimation goes in windows of `window_` seconds
// from each window's first sample: each keeps its first, its lowest and highest (the first of equals) and its last
// sample, in order and each once.
void PyramidBuilder::Stage::work() {
    const std::size_t gathered = gathered_;
    gathered_ = 0;
    kept->insert(kept->end(), indices_.begin(), indices_.begin() + static_cast<std::ptrdiff_t>(gathered));
    for (std::size_t j = 0; j < gathered; ++j) {
        const std::size_t position = count + j;
        if (position == 0) {
            continue;
        }
        while (times_[j] >= boundary_) {
            chunks.push_back(Chunk{static_cast<std::uint32_t>(chunkStart_), static_cast<std::uint32_t>(position)});
            chunkStart_ = position >= 2 ? position - 2 : 0;
            // Boundary k * S, not a running sum, so that no rounding piles up over thousands of chunks.
            boundary_ = static_cast<double>(++boundaryNumber_) * chunkSpan;
        }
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
    bool open = open_;
    double windowEnd = windowEnd_;
    std::ptrdiff_t firstAt = -1;
    std::ptrdiff_t lowestAt = -1;
    std::ptrdiff_t highestAt = -1;
    double low = lowest_.value;
    double high = highest_.value;
    for (std::size_t j = 0; j < gathered; ++j) {
        const auto at = static_cast<std::ptrdiff_t>(j);
        const double value = values_[j];
        if (open && !(times_[j] >= windowEnd)) {
            // Which sample is the highest or lowest so far is as good as random: taken without a branch.
            const bool higher = value > high;
            const bool lower = value < low;
            highestAt = higher ? at : highestAt;
            high = higher ? value : high;
            lowestAt = lower ? at : lowestAt;
            low = lower ? value : low;
            continue;
        }
        if (open) {
            keepWindow(sampleAt(firstAt, first_), sampleAt(lowestAt, lowest_), sampleAt(highestAt, highest_),
                       sampleAt(at - 1, last_));
        }
        open = true;
        windowEnd = times_[j] + window_;
        firstAt = at;
        lowestAt = at;
        highestAt = at;
        low = value;
        high = value;
    }
    // What the window still open holds, carried into the next batch.
    if (gathered > 0 && open) {
        first_ = sampleAt(firstAt, first_);
        lowest_ = sampleAt(lowestAt, lowest_);
        highest_ = sampleAt(highestAt, highest_);
        last_ = sampleAt(static_cast<std::ptrdiff_t>(gathered) - 1, last_);
    }
    open_ = open;
    windowEnd_ = windowEnd;
}

void PyramidBuilder::Stage::closeChunks() {
    // A level of one or two samples has no chunks.
    if (count <= 2) {
        chunks.clear();
        return;
    }
    // The chunk that reaches the last sample; no more chunks in all than the slack allows.
    chunks.push_back(
        Chunk{static_cast<std::uint32_t>(std::min(chunkStart_, count - 1)), static_cast<std::uint32_t>(count - 1)});
    chunks.resize(std::min(chunks.size(), count + Downsampler::CHUNK_SLACK));
}

void PyramidBuilder::Stage::flush() {
    if (open_) {
        keepWindow(first_, lowest_, highest_, last_);
        open_ = false;
    }
}

void PyramidBuilder::Stage::keepWindow(const Sample& first, const Sample& lowest, const Sample& highest,
                                       const Sample& last) {
    above_->take(first.index, first.time, first.value);
    if (last.index == first.index) {
        return;
    }
    const Sample& a = highest.index < lowest.index ? highest : lowest;
    const Sample& b = highest.index < lowest.index ? lowest : highest;
    if (a.index != first.index) {
        above_->take(a.index, a.time, a.value);
    }
    if (b.index != a.index) {
        above_->take(b.index, b.time, b.value);
    }
    if (last.index != b.index) {
        above_->take(last.index, last.time, last.value);
    }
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
    // Made from the top down, each stage feeding the one above it; each level holds at most about a third of the
    // samples of the level below.
    const std::size_t levels = spans.size();
    above_.resize(levels - 1);
    for (std::size_t l = levels - 1; l >= 1; --l) {
        std::size_t expected = sampleCount;
        for (std::size_t k = 0; k < l; ++k) {
            expected = expected / 3 + 4;
        }
        Stage* next = l + 1 < levels ? above_[l].get() : nullptr;
        above_[l - 1] = std::make_unique<Stage>(l, spans[l], windows[l], expected, next);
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
        stage.closeChunks();
        Level level;
        level.sampleCount = stage.count;
        level.chunkSpan = stage.chunkSpan;
        level.chunks = std::move(stage.chunks);
        if (stage.count == levels.back().sampleCount) {
            level.samples = levels.back().samples; // nothing was dropped: share the list (null for all samples)
        } else {
            std::vector<std::uint32_t>& kept = *stage.kept;
            if (kept.capacity() > kept.size() + kept.size() / 8 + 16) {
                kept.shrink_to_fit();
            }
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
