#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/system/FinishingThreads.h"

// A few threads that run jobs side by side, each as it comes, for work that may wait on a disk that stalls (the read of
// a block's source): a thread blocked in a read cannot be interrupted, so nothing ever waits for a job. The threads
// start with the first job; idle, they sleep without waking. Going, the pool drops the jobs not begun and hands each
// thread, perhaps still in its job, over to be joined off its owner's thread (see FinishingThreads): a job shares all
// it uses, and touches nothing of the pool's owner after its last disk call. The owner's thread only.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    // Returns at once, whatever a job under way waits for.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the job behind those not begun yet. A job that throws ends there. Without a thread to be had, the job runs
    // here.
    void post(std::function<void()> job);

private:
    struct Shared;

    const unsigned threads;
    std::shared_ptr<Shared> shared;
    std::vector<finishing_threads::Worker> workers;
};
