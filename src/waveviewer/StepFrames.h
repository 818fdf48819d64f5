#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace wave_viewer {

// Makes the frames of a step's lanes side by side on a few threads of a viewer's own and on the window's, and keeps
// the window from waiting long for a lane another thread is making. On a busy machine a worker can stand still in the
// middle of a lane for seconds (its processor given to others, a page the system must bring back, a lock of the
// system's held by a thread that waits its turn behind them); the window would wait with it, and the whole wave area
// stay undrawn. So once the window's thread has no lane left to take, it waits for those under way elsewhere only
// about as long as it took for its own, and tells its caller which are still under way: the caller makes those again
// itself, and the step shows every lane made for it. What a late worker makes is dropped.
//
// Going, it waits for nothing: a lane under way ends on its worker, owning what it reads and makes; the worker is
// joined off the owner's thread (see finishing_threads).
class StepFrames {
public:
    // `threads` beside the caller's, started at the first step of more than one lane; `patience`: how long the caller
    // waits for the lanes of others at least, beyond what its own took.
    explicit StepFrames(unsigned threads, std::chrono::milliseconds patience = std::chrono::milliseconds(20));
    ~StepFrames();
    StepFrames(const StepFrames&) = delete;
    StepFrames& operator=(const StepFrames&) = delete;

    // Runs every job once, on a worker or here, whichever takes it first, and returns once each is made, or once this
    // thread has no job left to take and has waited its patience for the others: whether each job is made. A job not
    // made is still under way on a worker, which drops it when it ends, so a job owns what it reads and what it makes.
    // A job that throws counts as made. One caller at a time.
    std::vector<bool> run(std::vector<std::function<void()>> jobs);

    // How a worker runs a job it took (here: at once); a test holds the workers' jobs with it.
    std::function<void(const std::function<void()>&)> onWorker;

private:
    struct Round;
    struct Shared;
    static void work(const std::shared_ptr<Shared>& shared);
    void start();

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set by the thread as it returns
    };

    const unsigned threads_;
    const std::chrono::milliseconds patience_;
    std::shared_ptr<Shared> shared_;
    std::vector<Worker> workers_;
};

} // namespace wave_viewer
