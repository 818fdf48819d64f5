#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "waveviewer/levels/Downsampler.h"

namespace wave_viewer {

// The rules that make every level of the pyramid, level 0 and the levels above alike, as the samples pass in order.

// Cuts a level into chunks. The chunk that ends at boundary k * S ends at the first position after its start's
// successor whose time reaches the boundary; the next chunk starts two positions before that one and looks for the
// next boundary from it on. A position past several boundaries (a gap) ends a chunk for each.
class ChunkCutter {
public:
    // Chunks `span` seconds long, of a level whose last time is `lastTime`: as many as are room for reserved now.
    ChunkCutter(double span, double lastTime) : span_(span), boundary_(span) {
        const double count = lastTime / span + 2.0;
        chunks_.reserve(count > 0.0 && count < 1e9 ? static_cast<std::size_t>(count) : 0);
    }

    // The sample at `position`, after the first, at `time`.
    void pass(std::size_t position, double time) {
        while (time >= boundary_) {
            chunks_.push_back(Chunk{static_cast<std::uint32_t>(chunkStart_), static_cast<std::uint32_t>(position)});
            chunkStart_ = position >= 2 ? position - 2 : 0;
            // Boundary k * S, not a running sum, so that no rounding piles up over thousands of chunks.
            boundary_ = static_cast<double>(++boundaryNumber_) * span_;
        }
    }

    // The chunks, once all `count` samples passed: with the one that reaches the last sample, and no more in all than
    // the slack allows. A level of one or two samples has none.
    std::vector<Chunk> take(std::size_t count) {
        if (count <= 2) {
            return {};
        }
        chunks_.push_back(
            Chunk{static_cast<std::uint32_t>(std::min(chunkStart_, count - 1)), static_cast<std::uint32_t>(count - 1)});
        chunks_.resize(std::min(chunks_.size(), count + Downsampler::CHUNK_SLACK));
        return std::move(chunks_);
    }

    double span() const { return span_; }

private:
    double span_;
    double boundary_;
    std::size_t boundaryNumber_ = 1;
    std::size_t chunkStart_ = 0;
    std::vector<Chunk> chunks_;
};

// Where a level's decimation windows begin: each `span` seconds long from its first sample, the next one beginning at
// the first sample at or after its end.
class WindowStarts {
public:
    explicit WindowStarts(double span) : span_(span) {}

    // Whether the sample at `time`, the next in order, begins a window.
    bool begins(double time) {
        if (open_ && !(time >= end_)) {
            return false;
        }
        open_ = true;
        end_ = time + span_;
        return true;
    }
    bool open() const { return open_; }
    double span() const { return span_; }

private:
    double span_;
    double end_ = 0.0;
    bool open_ = false;
};

// What a window keeps of its samples: its first, its lowest and highest (the first of equals) and its last, in order
// and each once. `indexOf` gives a sample's index in the wave, `keep` takes a sample kept.
template <typename Sample, typename IndexOf, typename Keep>
void keepOfWindow(const Sample& first, const Sample& lowest, const Sample& highest, const Sample& last,
                  IndexOf&& indexOf, Keep&& keep) {
    keep(first);
    if (indexOf(last) == indexOf(first)) {
        return;
    }
    const bool highestFirst = indexOf(highest) < indexOf(lowest);
    const Sample& a = highestFirst ? highest : lowest;
    const Sample& b = highestFirst ? lowest : highest;
    if (indexOf(a) != indexOf(first)) {
        keep(a);
    }
    if (indexOf(b) != indexOf(a)) {
        keep(b);
    }
    if (indexOf(last) != indexOf(b)) {
        keep(last);
    }
}

// The most samples that decimating `below` samples spanning `lastTime` seconds in windows of `window` seconds keeps:
// four a window, and no more than there were.
inline std::size_t mostKept(std::size_t below, double lastTime, double window) {
    const double windows = lastTime / window + 1.0;
    return windows * 4.0 < static_cast<double>(below) ? static_cast<std::size_t>(windows) * 4 + 4 : below;
}

} // namespace wave_viewer
