#include "waveviewer/LevelsPass.h"

#include <algorithm>
#include <cmath>

namespace wave_viewer {

namespace {

// Records read at a time: a block of the tables of extremes.
constexpr std::size_t BLOCK = ValueExtremes::BLOCK;
// Blocks between two reports of the progress (and looks whether to stop).
constexpr std::size_t REPORT_BLOCKS = 64;
// How far ahead, in records, the records are asked for before they are read, a cache line at a time.
constexpr std::size_t AHEAD = 96;
constexpr std::ptrdiff_t CACHE_LINE = 64;

} // namespace

LevelsPass::LevelsPass(const WaveTimes& times, std::vector<const LogColumn*> values, const Recipe& recipe,
                       BuildControl* control)
    : times_(times), values_(std::move(values)), recipe_(recipe), control_(control) {}

LevelsPass::~LevelsPass() = default;

bool LevelsPass::run() {
    const std::size_t n = times_.size();
    const std::size_t waves = values_.size();
    const LogColumn& recorded = times_.recorded();
    const double origin = times_.origin();
    pyramid_ = n > 2;
    builders_.clear();
    windows_.assign(waves, Window{});
    extremes_.clear();
    for (std::size_t k = 0; k < waves; ++k) {
        if (pyramid_) {
            builders_.push_back(std::make_unique<PyramidBuilder>(n, recipe_.factor, recipe_.chunkSpan,
                                                                 recipe_.samplingTime, times_.back()));
        }
        if (recipe_.extremes) {
            extremes_.push_back(ValueExtremes::forValues(n));
        }
    }
    const bool decimating = pyramid_ && !builders_.empty() && builders_.front()->buildsAbove();
    const double window = pyramid_ && !builders_.empty() ? builders_.front()->firstWindow() : 0.0;
    const double span = recipe_.chunkSpan;

    // Level 0's chunks (see PyramidBuilder::Stage::chunkAt) and windows, walked once for every wave.
    firstChunks_.clear();
    double boundary = span;
    std::size_t boundaryNumber = 1;
    std::size_t chunkStart = 0;
    double windowEnd = 0.0;
    double previous = 0.0;
    std::size_t reported = 0;
    std::size_t starts[BLOCK];
    for (std::size_t first = 0; first < n; first += BLOCK) {
        const std::size_t end = std::min(first + BLOCK, n);
        std::size_t count = 0;
        // The records a few pages ahead are asked for now: read a record apart, they would each cost a wait for
        // memory, most of all across pages, where the processor's own look-ahead stops.
        if (end + AHEAD < n) {
            const auto* from = static_cast<const char*>(recorded.address(first + AHEAD));
            const auto* to = static_cast<const char*>(recorded.address(end + AHEAD));
            for (const char* line = from; line < to; line += CACHE_LINE) {
                __builtin_prefetch(line);
            }
        }
        for (std::size_t i = first; i < end; ++i) {
            const double at = recorded[i];
            if (!std::isfinite(at) || (i > 0 && !(at > previous))) {
                return false;
            }
            previous = at;
            if (!pyramid_) {
                continue;
            }
            const double time = at - origin;
            if (i > 0) {
                while (time >= boundary) {
                    firstChunks_.push_back(
                        Chunk{static_cast<std::uint32_t>(chunkStart), static_cast<std::uint32_t>(i)});
                    chunkStart = i >= 2 ? i - 2 : 0;
                    boundary = static_cast<double>(++boundaryNumber) * span;
                }
            }
            if (decimating && (i == 0 || time >= windowEnd)) {
                starts[count++] = i;
                windowEnd = time + window;
            }
        }
        for (std::size_t k = 0; k < waves; ++k) {
            readBlock(k, first, end, decimating ? starts : nullptr, count);
        }
        if (count > 0) {
            windowFirst_ = starts[count - 1];
        }
        if (control_ != nullptr && (first / BLOCK) % REPORT_BLOCKS == REPORT_BLOCKS - 1) {
            control_->advance((end - reported) * waves);
            reported = end;
            control_->check();
        }
    }
    if (decimating) {
        for (std::size_t k = 0; k < waves; ++k) {
            keepWindow(k, windowFirst_, n - 1);
        }
    }
    if (pyramid_) {
        // The chunk that reaches the last sample; no more chunks in all than the slack allows.
        firstChunks_.push_back(
            Chunk{static_cast<std::uint32_t>(std::min(chunkStart, n - 1)), static_cast<std::uint32_t>(n - 1)});
        firstChunks_.resize(std::min(firstChunks_.size(), n + Downsampler::CHUNK_SLACK));
    }
    for (ValueExtremes& extremes : extremes_) {
        extremes.finish();
    }
    if (control_ != nullptr) {
        control_->advance((n - reported) * waves);
        control_->check();
    }
    return true;
}

void LevelsPass::readBlock(std::size_t k, std::size_t first, std::size_t end, const std::size_t* starts,
                           std::size_t count) {
    const LogColumn& values = *values_[k];
    // The block's extremes for its table, and the open window's, in one reading of each value. Which value is the
    // lowest or highest so far is as good as random: taken without a branch. Read as plain numbers; a block that holds
    // a value that is not a number or an infinity is read again for its table as the table reads it.
    const bool tabled = recipe_.extremes && values.size() > ValueExtremes::BLOCK;
    double blockLow = values[first];
    double blockHigh = blockLow;
    std::size_t blockLowest = first;
    std::size_t blockHighest = first;
    bool plain = true;
    Window window = windows_[k];
    std::size_t windowFirst = windowFirst_;
    std::size_t next = 0; // the next window start among `starts`
    for (std::size_t i = first; i < end; ++i) {
        const double value = values[i];
        if (starts != nullptr && next < count && starts[next] == i) {
            if (i > 0) {
                windows_[k] = window;
                keepWindow(k, windowFirst, i - 1);
            }
            windowFirst = i;
            window = Window{i, i, value, value};
            ++next;
        } else {
            const bool higher = value > window.high;
            const bool lower = value < window.low;
            window.highest = higher ? i : window.highest;
            window.high = higher ? value : window.high;
            window.lowest = lower ? i : window.lowest;
            window.low = lower ? value : window.low;
        }
        const bool higher = value > blockHigh;
        const bool lower = value < blockLow;
        blockHighest = higher ? i : blockHighest;
        blockHigh = higher ? value : blockHigh;
        blockLowest = lower ? i : blockLowest;
        blockLow = lower ? value : blockLow;
        plain = plain && value == value;
    }
    windows_[k] = window;
    if (!recipe_.extremes) {
        return;
    }
    if (tabled && plain && std::isfinite(blockLow) && std::isfinite(blockHigh)) {
        extremes_[k].addFound(first, blockLowest, blockHighest, blockLow, blockHigh);
    } else {
        extremes_[k].addBlock(values, first);
    }
}

// Each window keeps its first, its lowest and highest (the first of equals) and its last sample, in order and each
// once (see PyramidBuilder::Stage::flush).
void LevelsPass::keepWindow(std::size_t k, std::size_t first, std::size_t last) {
    PyramidBuilder& builder = *builders_[k];
    const LogColumn& values = *values_[k];
    const auto keep = [&](std::size_t i) { builder.keep(static_cast<std::uint32_t>(i), times_[i], values[i]); };
    keep(first);
    if (last == first) {
        return;
    }
    const Window& window = windows_[k];
    const std::size_t a = std::min(window.highest, window.lowest);
    const std::size_t b = std::max(window.highest, window.lowest);
    if (a != first) {
        keep(a);
    }
    if (b != a) {
        keep(b);
    }
    if (last != b) {
        keep(last);
    }
}

Levels LevelsPass::takeLevels(std::size_t k, double& coarsestChunkSpan) {
    if (!pyramid_) {
        coarsestChunkSpan = recipe_.chunkSpan;
        return Levels{Level{nullptr, times_.size(), {}}};
    }
    return builders_[k]->finish(firstChunks_, coarsestChunkSpan);
}

ValueExtremes LevelsPass::takeExtremes(std::size_t k) {
    return k < extremes_.size() ? std::move(extremes_[k]) : ValueExtremes();
}

} // namespace wave_viewer
