#include "core/system/FinishingThreads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace finishing_threads {

namespace {

struct Finishing {
    std::thread thread;
    std::shared_ptr<const std::atomic<bool>> ended;
};

// Joins every thread still kept as the program ends.
class Kept {
public:
    ~Kept() {
        std::vector<Finishing> left;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            left = std::move(threads_);
        }
        for (Finishing& finishing : left) {
            finishing.thread.join();
        }
    }

    void add(Finishing finishing) {
        std::vector<Finishing> ended = takeEnded();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            threads_.push_back(std::move(finishing));
        }
        // Each has done all it had to and is only returning.
        for (Finishing& done : ended) {
            done.thread.join();
        }
    }

    bool joinWithin(std::chrono::milliseconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        for (;;) {
            for (Finishing& done : takeEnded()) {
                done.thread.join();
            }
            if (running() == 0) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return false;
            }
            // A thread says it has ended by a flag, not a call: looked at often, for the end of the program only.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::size_t running() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(threads_.begin(), threads_.end(), [](const Finishing& kept) { return !kept.ended->load(); }));
    }

private:
    // Takes out the threads that have ended.
    std::vector<Finishing> takeEnded() {
        std::vector<Finishing> ended;
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto still =
            std::partition(threads_.begin(), threads_.end(), [](const Finishing& kept) { return !kept.ended->load(); });
        std::move(still, threads_.end(), std::back_inserter(ended));
        threads_.erase(still, threads_.end());
        return ended;
    }

    std::mutex mutex_;
    std::vector<Finishing> threads_;
};

Kept& kept() {
    static Kept threads;
    return threads;
}

} // namespace

void hand(std::thread thread, std::shared_ptr<const std::atomic<bool>> ended) {
    if (thread.joinable()) {
        kept().add({std::move(thread), std::move(ended)});
    }
}

Worker startWorker(const std::function<void()>& work) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::function<void()>(work), ended]() mutable {
        work();
        work = nullptr;
        ended->store(true);
    });
    return {std::move(thread), std::move(ended)};
}

void hand(Worker worker) {
    hand(std::move(worker.thread), std::move(worker.ended));
}

void letGo(std::shared_ptr<void> held) {
    if (!held) {
        return;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([held = std::move(held), ended]() mutable {
            held.reset();
            ended->store(true);
        });
        hand(std::move(thread), std::move(ended));
    } catch (const std::system_error&) {
        // No thread to be had: what was held went with the thread's work, here.
    }
}

std::size_t running() {
    return kept().running();
}

bool joinWithin(std::chrono::milliseconds bound) {
    return kept().joinWithin(bound);
}

void exitWithin(int code, std::chrono::milliseconds bound) {
    if (joinWithin(bound)) {
        std::exit(code);
    }
    // What was written and not yet handed to the system goes first; nothing runs after that a thread still reading
    // could meet half torn down.
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace finishing_threads
