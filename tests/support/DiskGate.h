#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ostrel_test {

// A read held as a disk that stalls holds it: whatever passes the gate waits there until the test opens it (the disk
// answers), or until the longest wait has passed, so that a program that waits for the read is measured, not hung.
// Shared (std::shared_ptr) with what passes it, which may outlive the test's own part.
class DiskGate {
public:
    explicit DiskGate(std::chrono::milliseconds longest) : longest(longest) {}

    // Waits at the gate, as a read waits for the disk.
    void pass() {
        std::unique_lock<std::mutex> lock(mutex);
        reached_ = true;
        changed.notify_all();
        changed.wait_for(lock, longest, [this] { return open_; });
    }
    // Whether something has reached the gate, waiting up to `bound` for it.
    bool reached(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, bound, [this] { return reached_; });
    }
    // The disk answers: what waits goes on, and nothing waits from now on.
    void open() {
        const std::lock_guard<std::mutex> lock(mutex);
        open_ = true;
        changed.notify_all();
    }

private:
    const std::chrono::milliseconds longest;
    std::mutex mutex;
    std::condition_variable changed;
    bool reached_ = false;
    bool open_ = false;
};

} // namespace ostrel_test
