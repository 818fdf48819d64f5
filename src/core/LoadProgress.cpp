/*
 * Tracks a load's progress across threads: the fraction is a lock-free atomic that only rises,
 * while finishing also takes a mutex so that waiters can sleep on it.
 */
#include "core/LoadProgress.h"

#include <algorithm>
#include <utility>

LoadProgress::LoadProgress(double readShare) : readShare(std::clamp(readShare, 0.0, kMaxReadShare)) {}

void LoadProgress::reportRead(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return;
    }
    const double read = static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    raiseTo(read * readShare);
}

void LoadProgress::complete() {
    {
        // Storing the flag under the waiters' mutex keeps a thread from testing it, finding it
        // false, and going to sleep after the notification has passed.
        std::lock_guard<std::mutex> lock(finishedMutex);
        raiseTo(1.0);
        finished.store(true, std::memory_order_release);
    }
    finishedChanged.notify_all();
}

bool LoadProgress::waitUntilFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(finishedMutex);
    return finishedChanged.wait_for(lock, timeout, [this] { return isFinished(); });
}

void LoadProgress::raiseTo(double target) {
    double current = value.load(std::memory_order_relaxed);
    // A failed exchange reloads `current`, so the loop ends once another thread has raised the
    // value to the target or beyond.
    while (current < target && !value.compare_exchange_weak(current, target, std::memory_order_acq_rel)) {
    }
}

void LoadProgress::setNote(std::string text) {
    const std::lock_guard<std::mutex> lock(noteMutex);
    noteText = std::move(text);
}

std::string LoadProgress::note() const {
    const std::lock_guard<std::mutex> lock(noteMutex);
    return noteText;
}
