#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace unlocked_job {

// The jobs that worker threads take in turn, what they wait on for the next, and whether they are to stop.
struct JobQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

// Runs a job a worker took from its queue with the queue's lock released, by `run` (given the job): a job that throws
// ends there, leaving its worker running (whoever waits for its result keeps what it had), and what the job held is let
// go of before the lock is taken again, on the worker's thread rather than its owner's.
// Waits, under `lock`, until `queue` (its `wake`, `stopping` and `jobs`) has a job or is stopping: the job taken from
// the front of its jobs, or none once it is stopping.
template <class Queue> std::function<void()> nextJob(std::unique_lock<std::mutex>& lock, Queue& queue) {
    queue.wake.wait(lock, [&queue] { return queue.stopping || !queue.jobs.empty(); });
    if (queue.stopping) {
        return nullptr;
    }
    std::function<void()> job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    return job;
}

template <class Run> void runUnlocked(std::unique_lock<std::mutex>& lock, std::function<void()>& job, Run&& run) {
    lock.unlock();
    try {
        std::forward<Run>(run)(job);
    } catch (...) {
    }
    job = nullptr;
    lock.lock();
}

inline void runUnlocked(std::unique_lock<std::mutex>& lock, std::function<void()>& job) {
    runUnlocked(lock, job, [](const std::function<void()>& own) { own(); });
}

// A worker's life: takes each job of `queue` in turn (see nextJob) and runs it unlocked, then `afterEach` under the
// lock, until the queue is stopping.
template <class Queue, class After> void serve(Queue& queue, After&& afterEach) {
    std::unique_lock<std::mutex> lock(queue.mutex);
    for (;;) {
        std::function<void()> job = nextJob(lock, queue);
        if (!job) {
            return;
        }
        runUnlocked(lock, job);
        afterEach();
    }
}

} // namespace unlocked_job
