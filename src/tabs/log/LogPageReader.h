#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/system/LeasedMapping.h"
#include "waveviewer/ColumnReads.h"

// Reads the pages of a log read in place that the system took back, off the window's thread: the frames that would
// otherwise read them on the window's thread, one disk read at a time, are made on a thread of this reader's (see
// wave_viewer::FramePages). A stop waits for the lane under way.
class LogPageReader {
public:
    // Runs a function on the window's thread on a later turn.
    using Post = std::function<void(std::function<void()>)>;
    LogPageReader(std::shared_ptr<const LeasedMapping> mapping, Post post);
    // Stops a work under way where it next looks, and waits for it.
    ~LogPageReader();
    LogPageReader(const LogPageReader&) = delete;
    LogPageReader& operator=(const LogPageReader&) = delete;

    // Whether every page of the reads that lies in the mapped file is in memory.
    bool atHand(const wave_viewer::ColumnReads& reads) const;
    // Runs the work on a thread of its own, then posts `done`; one work at a time. Without a thread to be had, the work
    // runs here.
    void run(std::function<void(const std::atomic<bool>& stop)> work, std::function<void()> done);

private:
    // The part of [from, end) within the mapped file, as an offset and a length; a length of 0 when none is.
    std::pair<std::size_t, std::size_t> inFile(std::uintptr_t from, std::uintptr_t end) const;

    std::shared_ptr<const LeasedMapping> mapping_;
    Post post_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};
