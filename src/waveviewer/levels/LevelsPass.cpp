#include "waveviewer/levels/LevelsPass.h"

#include "waveviewer/levels/LevelRules.h"

#include <algorithm>
#include <cmath>

namespace wave_viewer {

namespace {

// Records read at a time: a block of the tables of extremes.
constexpr std::size_t BLOCK = ValueExtremes::BLOCK;
// Blocks between two reports of the progress.
constexpr std::size_t REPORT_BLOCKS = 64;
// The least a page of memory holds: a log mapped from its file is read back from its disk a page at a time, once the
// system took the pages back, and a read of a slow disk may take seconds. The stop is looked at after each.
constexpr std::size_t PAGE = 4096;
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

    // Level 0's chunks and windows, walked once for every wave.
    ChunkCutter chunks(span, n > 0 ? times_.back() : 0.0);
    WindowStarts windowStarts(window);
    double previous = 0.0;
    std::size_t reported = 0;
    std::size_t starts[BLOCK];
    const std::size_t pageRecords = std::max<std::size_t>(1, PAGE / std::max<std::size_t>(1, recorded.stride()));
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
        // The times bring the block's records in (the values lie beside them, or in memory of their own): a page of
        // them at a time, the stop looked at between two.
        for (std::size_t piece = first; piece < end; piece += pageRecords) {
            if (control_ != nullptr) {
                control_->check();
            }
            const std::size_t pieceEnd = std::min(piece + pageRecords, end);
            for (std::size_t i = piece; i < pieceEnd; ++i) {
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
                    chunks.pass(i, time);
                }
                if (decimating && windowStarts.begins(time)) {
                    starts[count++] = i;
                }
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
        }
    }
    if (decimating) {
        for (std::size_t k = 0; k < waves; ++k) {
            keepWindow(k, windowFirst_, n - 1);
        }
    }
    firstChunks_ = chunks.take(pyramid_ ? n : 0);
    for (ValueExtremes& extremes : extremes_) {
        extremes.finish();
    }
    if (control_ != nullptr) {
        control_->advance((n - reported) * waves);
        control_->check();
    }
    return true;
}

namespace {

// The first lowest and first highest of values[from .. to) read as plain numbers, where they lie: which value is the
// lowest or highest so far is as good as random, taken without a branch. A first value that is not a number stays
// the lowest and highest.
struct Extremes {
    std::size_t lowest;
    std::size_t highest;
    double low;
    double high;
};

Extremes extremesOf(const LogColumn& values, std::size_t from, std::size_t to) {
    Extremes found{from, from, values[from], values[from]};
    for (std::size_t i = from + 1; i < to; ++i) {
        const double value = values[i];
        const bool higher = value > found.high;
        const bool lower = value < found.low;
        found.highest = higher ? i : found.highest;
        found.high = higher ? value : found.high;
        found.lowest = lower ? i : found.lowest;
        found.low = lower ? value : found.low;
    }
    return found;
}

// `later`, the extremes of values after those of `found`, taken into them as reading on would: only a strictly
// lower or higher value counts. Not for a `later` whose first value is not a number (its extremes would hide those of
// the values after it).
void takeInto(Extremes& found, const Extremes& later) {
    if (later.high > found.high) {
        found.high = later.high;
        found.highest = later.highest;
    }
    if (later.low < found.low) {
        found.low = later.low;
        found.lowest = later.lowest;
    }
}

} // namespace

void LevelsPass::readBlock(std::size_t k, std::size_t first, std::size_t end, const std::size_t* starts,
                           std::size_t count) {
    const LogColumn& values = *values_[k];
    // The block is read in pieces, cut where windows begin: each value is read once, against the extremes of its piece
    // only, and each piece's extremes are then taken into its window's and into the block's. Read as plain numbers,
    // which the tables of extremes read alike unless the block's first value is not a number or an extreme is
    // infinite: such a block is read again as the tables read it. A piece whose first value is not a number, which
    // would hide the rest of the piece, is read on against its window's extremes instead, and its block read again.
    const bool tabled = recipe_.extremes && values.size() > ValueExtremes::BLOCK;
    Window window = windows_[k];
    std::size_t windowFirst = windowFirst_;
    Extremes block{};
    bool plain = true;
    std::size_t from = first;
    for (std::size_t next = 0; from < end; ++next) {
        const std::size_t to = starts != nullptr && next < count ? starts[next] : end;
        if (to > from) {
            Extremes piece = extremesOf(values, from, to);
            if (from == first) {
                block = piece;
            } else if (piece.low == piece.low) {
                takeInto(block, piece);
            } else {
                plain = false;
            }
            if (piece.low == piece.low) {
                Extremes open{window.lowest, window.highest, window.low, window.high};
                takeInto(open, piece);
                window = Window{open.lowest, open.highest, open.low, open.high};
            } else {
                for (std::size_t i = from; i < to; ++i) {
                    const double value = values[i];
                    if (value > window.high) {
                        window.high = value;
                        window.highest = i;
                    }
                    if (value < window.low) {
                        window.low = value;
                        window.lowest = i;
                    }
                }
            }
        }
        if (to == end) {
            break;
        }
        // A window begins at `to`: the one before it ends there.
        if (to > 0) {
            windows_[k] = window;
            keepWindow(k, windowFirst, to - 1);
        }
        windowFirst = to;
        const double value = values[to];
        window = Window{to, to, value, value};
        if (to == first) {
            block = Extremes{to, to, value, value};
        } else if (value == value) {
            takeInto(block, Extremes{to, to, value, value});
        } else {
            plain = false;
        }
        from = to + 1;
    }
    windows_[k] = window;
    if (!recipe_.extremes) {
        return;
    }
    if (tabled && plain && std::isfinite(block.low) && std::isfinite(block.high)) {
        extremes_[k].addFound(first, block.lowest, block.highest, block.low, block.high);
    } else {
        extremes_[k].addBlock(values, first);
    }
}

void LevelsPass::keepWindow(std::size_t k, std::size_t first, std::size_t last) {
    PyramidBuilder& builder = *builders_[k];
    const LogColumn& values = *values_[k];
    const Window& window = windows_[k];
    keepOfWindow(
        first, window.lowest, window.highest, last, [](std::size_t i) { return i; },
        [&](std::size_t i) { builder.keep(static_cast<std::uint32_t>(i), times_[i], values[i]); });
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
