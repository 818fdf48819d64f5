#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "project/ProjectService.h"

namespace ostrel_test {

// A project's looking thread kept busy, as a look at a disk that stops answering keeps it, until released (at the
// latest when the holder goes): what is asked of the project's disk meanwhile waits behind it.
class HeldLooks {
public:
    HeldLooks(ProjectService& service, const std::string& project) : state(std::make_shared<State>()) {
        service.lookingThread(project).post([state = state] {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->released.wait(lock, [&] { return state->open; });
        });
    }
    ~HeldLooks() { release(); }
    HeldLooks(const HeldLooks&) = delete;
    HeldLooks& operator=(const HeldLooks&) = delete;

    void release() {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->open = true;
        }
        state->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
    };
    std::shared_ptr<State> state;
};

} // namespace ostrel_test
