#include "waveviewer/DiskFrameWorkers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/system/FinishingThreads.h"

namespace wave_viewer {

struct DiskFrameWorkers::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::size_t unfinished = 0;
    std::function<void()> done;
    bool stopping = false;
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
                    shared.reset();
                    ended->store(true);
                });
                workers_.push_back({std::move(thread), std::move(ended)});
            }
        } catch (const std::system_error&) {
            // Those started serve; with none, the jobs run here.
        }
    }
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
        shared_->unfinished = jobs.size();
        shared_->done = std::move(done);
        for (std::function<void()>& job : jobs) {
            shared_->jobs.push_back(std::move(job));
        }
        if (shared_->unfinished == 0) {
            std::exchange(shared_->done, nullptr)();
            return;
        }
    }
    shared_->wake.notify_all();
}

void DiskFrameWorkers::work(Shared& shared) {
    std::unique_lock<std::mutex> lock(shared.mutex);
    for (;;) {
        shared.wake.wait(lock, [&] { return shared.stopping || !shared.jobs.empty(); });
        if (shared.stopping) {
            return;
        }
        std::function<void()> job = std::move(shared.jobs.front());
        shared.jobs.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            // The lane keeps its last drawing.
        }
        // What the job held goes here, off the owner's thread.
        job = nullptr;
        lock.lock();
        if (--shared.unfinished == 0 && shared.done) {
            std::exchange(shared.done, nullptr)();
        }
    }
}

} // namespace wave_viewer
