/*
 * Runs posted jobs on threads started at the first post. The pool and its workers share ownership
 * of the queue, so a worker that outlives the pool still has its mutex and its stop flag. post
 * appends under the lock and wakes one worker; the destructor sets the flag and drops the waiting
 * jobs under the same lock, then wakes them all to see it.
 */
#include "core/system/WorkerPool.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "core/system/UnlockedJob.h"

struct WorkerPool::Shared : unlocked_job::JobQueue {};

WorkerPool::WorkerPool(unsigned threads) : threads(threads == 0 ? 1 : threads), shared(std::make_shared<Shared>()) {}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stopping = true;
        shared->jobs.clear();
    }
    shared->wake.notify_all();
    for (finishing_threads::Worker& worker : workers) {
        // Ends with the job it may be in.
        finishing_threads::hand(std::move(worker));
    }
}

void WorkerPool::post(std::function<void()> job) {
    if (workers.empty()) {
        // If a start fails partway, the pool keeps the threads it has, since only an empty list is
        // filled; with none, each later post tries again.
        try {
            for (unsigned i = 0; i < threads; ++i) {
                workers.push_back(
                    finishing_threads::startWorker([queue = shared] { unlocked_job::serve(*queue, [] {}); }));
            }
        } catch (const std::system_error&) {
            // Those started serve; with none, the job runs here.
        }
    }
    if (workers.empty()) {
        try {
            job();
        } catch (...) {
        }
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->jobs.push_back(std::move(job));
    }
    shared->wake.notify_one();
}
