#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wave_viewer {

// A viewer's own few threads for its frames that wait on a disk: the lanes of a batch are made side by side, so that
// the disk has several reads to serve, and no other viewer's batch waits for them. Started at the first batch; idle,
// they sleep without waking.
//
// Nothing ever waits for a job: a thread blocked in a read of a slow disk cannot be interrupted. Each job owns (shares)
// all it reads, so that it may end after the workers' owner has gone: going, the workers drop the jobs not begun, tell
// no one of the batch any more, and leave each job under way to end on its thread, which is then joined off the
// owner's thread (see finishing_threads). So no thread outlives what it reads, and none is detached.
class DiskFrameWorkers {
public:
    explicit DiskFrameWorkers(unsigned threads);
    // Returns at once, whatever a job under way waits for.
    ~DiskFrameWorkers();
    DiskFrameWorkers(const DiskFrameWorkers&) = delete;
    DiskFrameWorkers& operator=(const DiskFrameWorkers&) = delete;

    // Runs the jobs on the workers, then `done` on the thread that ends the last of them, unless the workers have gone
    // by then; one batch at a time (the previous one's `done` has been called). A job that throws ends there: the
    // others still run. Without a thread to be had, the jobs and `done` run here.
    void run(std::vector<std::function<void()>> jobs, std::function<void()> done);

private:
    struct Shared;
    static void work(Shared& shared);

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set by the thread as it returns
    };

    const unsigned threads_;
    std::shared_ptr<Shared> shared_;
    std::vector<Worker> workers_;
};

} // namespace wave_viewer
