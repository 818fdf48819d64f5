#include "waveviewer/FramePages.h"

#include <utility>

namespace wave_viewer {

FramePages::FramePages(AtHand atHand, OffThread offThread, Later later)
    : atHand_(std::move(atHand)), offThread_(std::move(offThread)), later_(std::move(later)) {}

bool FramePages::atHand(const ColumnReads& reads) {
    if (reads.empty() || reads.within(foundAtHand_)) {
        return true;
    }
    if (!atHand_(reads)) {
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

void FramePages::run(Work work, std::function<void()> done) {
    running_ = true;
    offThread_(std::move(work), lifetime_.wrap([this, done = std::move(done)] {
        running_ = false;
        foundAtHand_ = ColumnReads();
        done();
    }));
}

} // namespace wave_viewer
