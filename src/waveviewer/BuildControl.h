#pragma once

#include <atomic>
#include <cstdint>

namespace wave_viewer {

// Shared by the GUI thread and the workers building waves: how much of the work is done, and whether it is still
// wanted. Every operation may be called from any thread.
class BuildControl {
public:
    // Thrown out of a build that was asked to stop.
    struct Stopped {};

    void advance(std::uint64_t units) { done_.fetch_add(units, std::memory_order_relaxed); }
    std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }

    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stopped_.load(std::memory_order_relaxed); }
    // Throws Stopped once a stop was asked for.
    void check() const {
        if (stopRequested()) {
            throw Stopped{};
        }
    }

private:
    std::atomic<std::uint64_t> done_{0};
    std::atomic<bool> stopped_{false};
};

} // namespace wave_viewer
