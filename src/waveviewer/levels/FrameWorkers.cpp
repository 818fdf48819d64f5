/*
 * Spreads numbered jobs over a few threads kept from call to call, the calling thread working
 * alongside them. `run` publishes a round under `mutex_` and wakes the workers; they and the
 * caller then draw indices in `take` until none is left. `run` returns only when `unfinished_`
 * reaches 0.
 */
#include "waveviewer/levels/FrameWorkers.h"

#include <algorithm>
#include <utility>

#include "core/system/UsableProcessors.h"

namespace wave_viewer {

FrameWorkers::FrameWorkers(unsigned threads) : threads_(threads) {}

FrameWorkers::~FrameWorkers() {
    {
        // Set under the lock so that a worker between testing its condition and falling asleep
        // cannot miss the wake.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

FrameWorkers& FrameWorkers::shared() {
    constexpr unsigned MOST = 3;
    // The caller works too: 4 usable processors give 3 threads, 1 gives none and `run` stays on
    // the caller.
    static FrameWorkers workers(std::min(MOST, usableProcessors() - 1));
    return workers;
}

void FrameWorkers::run(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (count == 0) {
        return;
    }
    if (count == 1 || threads_ == 0) {
        for (std::size_t k = 0; k < count; ++k) {
            job(k);
        }
        return;
    }
    // One round at a time; a job that itself ran several jobs here would wait forever.
    const std::lock_guard<std::mutex> serving(serve_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (workers_.empty()) {
        workers_.reserve(threads_);
        for (unsigned i = 0; i < threads_; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }
    job_ = &job;
    count_ = count;
    next_ = 0;
    unfinished_ = count;
    failure_ = nullptr;
    ++round_;
    lock.unlock();
    wake_.notify_all();
    take();
    lock.lock();
    done_.wait(lock, [this] { return unfinished_ == 0; });
    job_ = nullptr;
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void FrameWorkers::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (job_ != nullptr && next_ < count_) {
        const std::size_t k = next_++;
        // Stays valid unlocked: `run` cannot return while this job counts as unfinished.
        const std::function<void(std::size_t)>& job = *job_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            job(k);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        // Only the first failure is kept; the remaining jobs still run.
        if (failed && !failure_) {
            failure_ = failed;
        }
        if (--unfinished_ == 0) {
            done_.notify_all();
        }
    }
}

void FrameWorkers::work() {
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) {
                return;
            }
            seen = round_;
        }
        take();
    }
}

} // namespace wave_viewer
