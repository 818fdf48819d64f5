#include "waveviewer/StepFrames.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "core/system/FinishingThreads.h"
#include "core/system/UnlockedJob.h"

namespace wave_viewer {

namespace {

// The caller waits for the lanes of others up to this many times what its own lanes took, beyond its patience: a
// worker took its lanes as the caller took its own, and they cost about the same, so a worker that has not made its
// lane by then stands still, and the caller makes the lane again sooner than the worker would.
constexpr int kOwnShares = 1;

} // namespace

// One step's jobs; under Shared::mutex.
struct StepFrames::Round {
    std::vector<std::function<void()>> jobs;
    std::function<void(const std::function<void()>&)> onWorker;
    std::vector<bool> made;
    std::size_t next = 0;
    std::size_t unmade = 0;
    std::condition_variable done;
};

struct StepFrames::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::shared_ptr<Round> current; // the round whose jobs are still to be taken
    bool stopping = false;
};

StepFrames::StepFrames(unsigned threads, std::chrono::milliseconds patience)
    : threads_(threads), patience_(patience), shared_(std::make_shared<Shared>()) {}

StepFrames::~StepFrames() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
        shared_->current = nullptr;
    }
    shared_->wake.notify_all();
    for (Worker& worker : workers_) {
        finishing_threads::hand(std::move(worker.thread), std::move(worker.ended));
    }
}

void StepFrames::start() {
    try {
        for (unsigned i = 0; i < threads_; ++i) {
            auto ended = std::make_shared<std::atomic<bool>>(false);
            std::thread thread([shared = shared_, ended]() mutable {
                work(shared);
                shared.reset();
                ended->store(true);
            });
            workers_.push_back({std::move(thread), std::move(ended)});
        }
    } catch (const std::system_error&) {
        // Those started serve; with none, the caller makes every lane.
    }
}

std::vector<bool> StepFrames::run(std::vector<std::function<void()>> jobs) {
    const std::size_t count = jobs.size();
    if (count > 1 && workers_.empty()) {
        start();
    }
    if (count <= 1 || workers_.empty()) {
        for (std::function<void()>& job : jobs) {
            try {
                job();
            } catch (...) {
            }
        }
        return std::vector<bool>(count, true);
    }
    auto round = std::make_shared<Round>();
    round->jobs = std::move(jobs);
    round->onWorker = onWorker;
    round->made.assign(count, false);
    round->unmade = count;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->current = round;
    lock.unlock();
    shared_->wake.notify_all();
    // This thread's share: whatever no worker has taken yet.
    const auto began = std::chrono::steady_clock::now();
    lock.lock();
    while (round->next < count) {
        const std::size_t k = round->next++;
        std::function<void()> job = std::move(round->jobs[k]);
        unlocked_job::runUnlocked(lock, job);
        round->made[k] = true;
        --round->unmade;
    }
    if (shared_->current == round) {
        shared_->current = nullptr;
    }
    const auto own = std::chrono::steady_clock::now() - began;
    round->done.wait_for(lock, patience_ + kOwnShares * own, [&] { return round->unmade == 0; });
    return round->made;
}

void StepFrames::work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] {
            return shared->stopping || (shared->current && shared->current->next < shared->current->jobs.size());
        });
        if (shared->stopping) {
            return;
        }
        const std::shared_ptr<Round> round = shared->current;
        const std::size_t k = round->next++;
        std::function<void()> job = std::move(round->jobs[k]);
        // A job that throws counts as made: its lane keeps its last drawing.
        unlocked_job::runUnlocked(lock, job, [&round](const std::function<void()>& own) {
            if (round->onWorker) {
                round->onWorker(own);
            } else {
                own();
            }
        });
        round->made[k] = true;
        --round->unmade;
        round->done.notify_all();
    }
}

} // namespace wave_viewer
