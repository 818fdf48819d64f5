#pragma once

#include <chrono>
#include <thread>

#include "compile/service/CloudDesignImplementer.h"

namespace ostrel_test {

// Whether every build's poll thread has ended, waiting up to 30 s: a poll thread may outlive its build by a moment,
// and must be gone before the service, the log capture and the folders a test made are.
inline bool buildPollThreadsEnded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CloudDesignImplementer::pollThreadsRunning() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return CloudDesignImplementer::pollThreadsRunning() == 0;
}

// Lets a build take in its answer to start() or stop(), as the project tab does while it waits on the service; waits
// up to 30 s for it.
inline void takeAnswer(DesignImplementer& build) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (build.answerPending() && std::chrono::steady_clock::now() < deadline) {
        build.update();
        if (build.answerPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace ostrel_test
