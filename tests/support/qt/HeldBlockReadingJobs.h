#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "editor/qt/BlockSourceReadings.h"

// Holds the block sources' reading jobs until the test runs them, on the test's thread.
class HeldBlockReadingJobs : public BlockReadingExecutor {
public:
    void execute(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // Runs the jobs held so far; their readings arrive once the event loop turns.
    void runAll() {
        std::vector<std::function<void()>> now = std::move(jobs);
        jobs.clear();
        ran += now.size();
        for (const auto& job : now) {
            job();
        }
    }
    std::size_t started() const { return ran + jobs.size(); }

    std::vector<std::function<void()>> jobs;
    std::size_t ran = 0;
};
