/*
 * Runs batches of jobs on threads started on demand and reports when a batch ends. run() queues
 * the jobs and sets the count, each worker counts down in work(), and the one reaching zero calls
 * `done`. The queue, count and callback live in a Shared block that the threads co-own, so it
 * outlasts the owner while a job is under way.
 */
#include "waveviewer/DiskFrameWorkers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/system/FinishingThreads.h"
#include "core/system/UnlockedJob.h"

namespace wave_viewer {

struct DiskFrameWorkers::Shared : unlocked_job::JobQueue {
    // Jobs of the batch not yet ended, including those already taken off the queue.
    std::size_t unfinished = 0;
    std::function<void()> done;
};

DiskFrameWorkers::DiskFrameWorkers(unsigned threads) : threads_(threads), shared_(std::make_shared<Shared>()) {}

DiskFrameWorkers::~DiskFrameWorkers() {
    {
        // Under the lock: a `done` under way ends before this returns, and none is called after.
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        shared_->jobs.clear();
        shared_->done = nullptr;
    }
    shared_->wake.notify_all();
    for (Worker& worker : workers_) {
        // Ends with the job it may be in.
        finishing_threads::hand(std::move(worker.thread), std::move(worker.ended));
    }
}

void DiskFrameWorkers::run(std::vector<std::function<void()>> jobs, std::function<void()> done) {
    if (workers_.empty()) {
        try {
            for (unsigned i = 0; i < threads_; ++i) {
                auto ended = std::make_shared<std::atomic<bool>>(false);
                std::thread thread([shared = shared_, ended]() mutable {
                    work(*shared);
                    // Released before `ended` is set, so a thread that reports its end no longer
                    // holds the shared state.
                    shared.reset();
                    ended->store(true);
                });
                workers_.push_back({std::move(thread), std::move(ended)});
            }
        } catch (const std::system_error&) {
            // Those started serve; with none, the jobs run here.
        }
    }
    // Only the case of no thread at all runs jobs on the caller; a later batch then tries to start
    // threads again.
    if (workers_.empty()) {
        for (std::function<void()>& job : jobs) {
            try {
                job();
            } catch (...) {
            }
        }
        done();
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        // Set under the same lock as the queue, before a worker can take a job and count it down.
        shared_->unfinished = jobs.size();
        shared_->done = std::move(done);
        for (std::function<void()>& job : jobs) {
            shared_->jobs.push_back(std::move(job));
        }
        if (shared_->unfinished == 0) {
            // An empty batch has no job to end it, so `done` is called here. The mutex is held, so
            // `done` must not call run() or destroy the workers.
            std::exchange(shared_->done, nullptr)();
            return;
        }
    }
    shared_->wake.notify_all();
}

void DiskFrameWorkers::work(Shared& shared) {
    // A job that fails leaves its lane with its last drawing.
    unlocked_job::serve(shared, [&shared] {
        if (--shared.unfinished == 0 && shared.done) {
            // Emptying the member first means `done` is called once per batch, and its captures
            // are freed right after the call.
            std::exchange(shared.done, nullptr)();
        }
    });
}

} // namespace wave_viewer
