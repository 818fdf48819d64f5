#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/LifetimeGuard.h"
#include "core/system/LeasedMapping.h"
#include "waveviewer/ColumnReads.h"
#include "waveviewer/DiskFrameWorkers.h"

namespace wave_viewer {

// Keeps the window from waiting on a disk for a frame. Waves read in place from a mapped file read its pages as they
// are drawn; pages the system took back for other work (memory pressure, another program's large read) come back one
// read of the disk at a time, and thousands of them, on a slow disk, would hold the window for seconds. So a frame is
// made on the window's thread only when every page it may read is in memory (`atHand`); the viewer has the others made
// on workers of its own (`run`), the lanes showing what they showed meanwhile, and shows them once they are made.
//
// Going, it waits for nothing: the lanes not begun are dropped, and a lane under way reads on to its end on its worker,
// owning what it reads, while the window goes on (see DiskFrameWorkers). Window's thread only.
class FramePages {
public:
    // Runs a function on the window's thread on a later turn; `Post` may be called from any thread.
    using Later = std::function<void(std::function<void()>)>;
    using Post = std::function<void(std::function<void()>)>;

    FramePages(std::shared_ptr<const LeasedMapping> mapping, Later later, Post post);

    // Whether a frame that reads these may be made on the window's thread now: every page of them that lies in the
    // mapped file is in memory.
    bool atHand(const ColumnReads& reads);
    // Makes the lanes (each owning what it reads) on the workers, then calls `done` on the window's thread, never
    // before this returns, unless the pages have gone by then. One run at a time.
    void run(std::vector<std::function<void()>> lanes, std::function<void()> done);
    // Whether a run is under way.
    bool running() const { return running_; }

private:
    // The part of [from, end) within the mapped file, as an offset and a length; a length of 0 when none is.
    std::pair<std::size_t, std::size_t> inFile(std::uintptr_t from, std::uintptr_t end) const;
    bool inMemory(const ColumnReads& reads) const;

    std::shared_ptr<const LeasedMapping> mapping_;
    Later later_;
    Post post_;
    // Reads found in memory this turn of the window: a fit asks once for each lane, and the lanes of a log read in
    // place read the same pages.
    ColumnReads foundAtHand_;
    bool forgetQueued_ = false;
    bool running_ = false;
    DiskFrameWorkers workers_;
    // Last, so that it goes first: a run that ends after the viewer went tells no one.
    LifetimeGuard lifetime_;
};

} // namespace wave_viewer
