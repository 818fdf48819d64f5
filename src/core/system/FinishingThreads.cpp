#include "core/system/FinishingThreads.h"

#include <algorithm>
#include <iterator>
#include <mutex>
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
        std::vector<Finishing> ended;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto still = std::partition(threads_.begin(), threads_.end(),
                                              [](const Finishing& kept) { return !kept.ended->load(); });
            std::move(still, threads_.end(), std::back_inserter(ended));
            threads_.erase(still, threads_.end());
            threads_.push_back(std::move(finishing));
        }
        // Each has done all it had to and is only returning.
        for (Finishing& done : ended) {
            done.thread.join();
        }
    }

    std::size_t running() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<std::size_t>(
            std::count_if(threads_.begin(), threads_.end(), [](const Finishing& kept) { return !kept.ended->load(); }));
    }

private:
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

std::size_t running() {
    return kept().running();
}

} // namespace finishing_threads
