#pragma once

#include <atomic>
#include <functional>

#include "core/LifetimeGuard.h"
#include "waveviewer/ColumnReads.h"

namespace wave_viewer {

// Keeps the window from waiting on a disk for a frame. Waves read in place from a mapped file read its pages as they
// are drawn; pages the system took back for other work (memory pressure, another program's large read) come back one
// read of the disk at a time, and thousands of them, on a slow disk, would hold the window for seconds. So a frame is
// made on the window's thread only when every page it may read is in memory (`atHand`); the viewer makes the others
// off the window's thread (`offThread`), the lanes showing what they showed meanwhile, and shows them once they are
// made. Window's thread only.
class FramePages {
public:
    // Whether every page of the reads is in memory.
    using AtHand = std::function<bool(const ColumnReads& reads)>;
    // Work that reads the pages, stopping early once `stop` is set.
    using Work = std::function<void(const std::atomic<bool>& stop)>;
    // Runs the work off the window's thread, one work at a time, and then calls `done` on the window's thread, never
    // before it returns.
    using OffThread = std::function<void(Work work, std::function<void()> done)>;
    // Runs a function on the window's thread on a later turn.
    using Later = std::function<void(std::function<void()>)>;

    FramePages(AtHand atHand, OffThread offThread, Later later);

    // Whether a frame that reads these may be made on the window's thread now.
    bool atHand(const ColumnReads& reads);
    // Runs the work off the window's thread, then `done` (unless the viewer has gone).
    void run(Work work, std::function<void()> done);
    // Whether a work is under way.
    bool running() const { return running_; }

private:
    AtHand atHand_;
    OffThread offThread_;
    Later later_;
    // Reads found in memory this turn of the window: a fit asks once for each lane, and the lanes of a log read in
    // place read the same pages.
    ColumnReads foundAtHand_;
    bool forgetQueued_ = false;
    bool running_ = false;
    // Last, so that it goes first: a work that ends after the viewer went tells no one.
    LifetimeGuard lifetime_;
};

} // namespace wave_viewer
