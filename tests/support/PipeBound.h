#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace ostrel_test {

// Runs `call` on a thread of its own and waits up to 30 s for it to return: for a call that must not wait on the pipe
// at `pipe` (a named pipe that no one reads). Should it wait all the same, the pipe is opened for reading and closed
// again, which lets a writer's open go on to a write that fails (a broken pipe), so that the fault fails the test
// instead of hanging the run. True when the call returned by itself.
inline bool returnsWithoutWaitingOn(const std::filesystem::path& pipe, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader >= 0) {
            ::close(reader);
        }
    }
    runner.join();
    return returned;
}

// The same for a call that must not wait on a named pipe that no one writes: should it wait all the same, a writer is
// opened and closed again, which lets the reader go on to the pipe's end. True when the call returned by itself.
inline bool readsWithoutWaitingOn(const std::filesystem::path& pipe, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    runner.join();
    return returned;
}

// Watches a named pipe that no one writes while a step runs on the calling thread. Should the step not end within the
// bound, something is taken to wait on the pipe for a writer: a writer is then opened and closed again and again,
// which lets a waiting reader go on (it reads the end of the pipe), and that is noted, so that the fault fails the
// test instead of hanging the run.
class WaitingReaderRelease {
public:
    explicit WaitingReaderRelease(std::filesystem::path pipe, std::chrono::seconds bound = std::chrono::seconds(20))
        : pipe(std::move(pipe)), bound(bound) {
        watcher = std::thread([this] { watch(); });
    }
    ~WaitingReaderRelease() { finish(); }
    WaitingReaderRelease(const WaitingReaderRelease&) = delete;
    WaitingReaderRelease& operator=(const WaitingReaderRelease&) = delete;

    // The step has ended: the watch stops.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        woken.notify_all();
        if (watcher.joinable()) {
            watcher.join();
        }
    }
    // Whether a reader was found waiting on the pipe, and let go.
    bool releasedAReader() const { return released; }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex);
        if (woken.wait_for(lock, bound, [this] { return done; })) {
            return;
        }
        while (!done) {
            // Opens only while a reader has the pipe open; a waiting reader goes on once this end is closed.
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                released = true;
                ::close(writer);
            }
            woken.wait_for(lock, std::chrono::milliseconds(20), [this] { return done; });
        }
    }

    std::filesystem::path pipe;
    std::chrono::seconds bound;
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false;
    std::atomic<bool> released{false};
    std::thread watcher;
};

} // namespace ostrel_test
