#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wave_viewer {

// A few threads kept for the frames of the viewers: the lanes of one step are made side by side on them and on the
// calling thread, instead of one after another on the window's thread. Idle, they sleep without waking.
class FrameWorkers {
public:
    // `threads` beside the caller's; started at the first job that can use them.
    explicit FrameWorkers(unsigned threads);
    ~FrameWorkers();
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;

    // The viewers' own: one fewer thread than the processors this process may run on, at most three.
    static FrameWorkers& shared();

    // Runs job(k) for every k in [0, count) and returns once all are done; the calling thread takes its share. The
    // first exception a job throws is thrown here, after the others are done. One caller at a time is served.
    void run(std::size_t count, const std::function<void(std::size_t)>& job);

private:
    void work();
    // Takes jobs of the current round until none is left.
    void take();

    const unsigned threads_;
    std::vector<std::thread> workers_;
    std::mutex serve_; // one run at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t unfinished_ = 0;
    unsigned long long round_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
};

} // namespace wave_viewer
