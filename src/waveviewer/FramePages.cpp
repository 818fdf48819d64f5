#include "waveviewer/FramePages.h"

#include <algorithm>

namespace wave_viewer {

namespace {

// Lanes made side by side: the disk has several reads to serve at once.
constexpr unsigned LANES_AT_ONCE = 4;

} // namespace

FramePages::FramePages(std::shared_ptr<const LeasedMapping> mapping, Later later, Post post)
    : mapping_(std::move(mapping)), later_(std::move(later)), post_(std::move(post)), workers_(LANES_AT_ONCE) {}

std::pair<std::size_t, std::size_t> FramePages::inFile(std::uintptr_t from, std::uintptr_t end) const {
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_->data());
    const std::uintptr_t stop = start + mapping_->size();
    from = std::max(from, start);
    end = std::min(end, stop);
    if (from >= end) {
        return {0, 0};
    }
    return {from - start, end - from};
}

bool FramePages::inMemory(const ColumnReads& reads) const {
    for (const ColumnReads::Pages& run : reads.runs()) {
        const auto [offset, length] = inFile(run.first, run.end);
        if (length != 0 && !mapping_->inMemory(offset, length)) {
            return false;
        }
    }
    return true;
}

bool FramePages::atHand(const ColumnReads& reads) {
    if (reads.empty() || reads.within(foundAtHand_)) {
        return true;
    }
    if (!inMemory(reads)) {
        return false;
    }
    foundAtHand_.add(reads);
    if (!forgetQueued_) {
        forgetQueued_ = true;
        later_(lifetime_.wrap([this] {
            forgetQueued_ = false;
            foundAtHand_ = ColumnReads();
        }));
    }
    return true;
}

void FramePages::run(std::vector<std::function<void()>> lanes, std::function<void()> done) {
    running_ = true;
    // Posted from the worker that ends the last lane, or from here; the guard is looked at on the window's thread.
    workers_.run(std::move(lanes), [post = post_, shown = lifetime_.wrap([this, done = std::move(done)] {
                     running_ = false;
                     foundAtHand_ = ColumnReads();
                     done();
                 })] { post(shown); });
}

} // namespace wave_viewer
