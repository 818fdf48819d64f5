#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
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

} // namespace ostrel_test
