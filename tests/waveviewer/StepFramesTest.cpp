// The workers that make a step's lanes beside the window's thread: the window waits for a lane a worker stands still
// in only its while, and is told which lanes are still under way, to make them again itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/system/FinishingThreads.h"
#include "waveviewer/StepFrames.h"

namespace {

using namespace std::chrono_literals;
using wave_viewer::StepFrames;

// Workers that stand still in their jobs until let go, as a worker does whose processor the machine gives to others.
struct HeldWorkers {
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool letGo = false;

    std::function<void(const std::function<void()>&)> hold() {
        return [this](const std::function<void()>& job) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++held;
                changed.notify_all();
                changed.wait_for(lock, 60s, [this] { return letGo; });
            }
            job();
        };
    }
    // Waits until a worker stands still in a job.
    bool someHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 30s, [this] { return held > 0; });
    }
    void release() {
        const std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
        changed.notify_all();
    }
};

TEST(StepFrames, MakesEveryLaneOnceBeforeItReturnsWhenNoWorkerStandsStill) {
    StepFrames frames(3);
    for (const std::size_t count : {1u, 2u, 8u, 64u}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::function<void()>> jobs;
        for (std::size_t k = 0; k < count; ++k) {
            jobs.emplace_back([&runs, k] { ++runs[k]; });
        }
        const std::vector<bool> made = frames.run(std::move(jobs));
        ASSERT_EQ(made.size(), count);
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_TRUE(made[k]) << k;
            EXPECT_EQ(runs[k].load(), 1) << k;
        }
    }
}

// A worker stands still in a lane: the caller makes every other lane, waits its while and returns, telling which lanes
// are still under way; the next step is served meanwhile, and a lane let go later ends on its worker, once.
TEST(StepFrames, ReturnsWithoutALaneAWorkerStandsStillInAndSaysWhichItIs) {
    HeldWorkers workers;
    StepFrames frames(3, 50ms);
    frames.onWorker = workers.hold();
    constexpr std::size_t kLanes = 8;
    auto runs = std::make_shared<std::vector<std::atomic<int>>>(kLanes);
    std::vector<std::function<void()>> jobs;
    for (std::size_t k = 0; k < kLanes; ++k) {
        // The caller's lanes wait until a worker holds one, so that one surely does.
        jobs.emplace_back([&workers, runs, k] {
            workers.someHeld();
            ++(*runs)[k];
        });
    }
    const auto began = std::chrono::steady_clock::now();
    const std::vector<bool> made = frames.run(std::move(jobs));
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, 20s) << "the caller waited for the worker that stood still";
    std::vector<std::size_t> notMade;
    for (std::size_t k = 0; k < kLanes; ++k) {
        if (!made[k]) {
            notMade.push_back(k);
            EXPECT_EQ((*runs)[k].load(), 0) << k;
        } else {
            EXPECT_EQ((*runs)[k].load(), 1) << k;
        }
    }
    ASSERT_FALSE(notMade.empty()) << "no lane was left to a worker";
    ASSERT_LE(notMade.size(), 3u);

    // Another step while those stand still: the caller makes every lane but those a worker still free takes (and
    // stands still in as well).
    auto nextRuns = std::make_shared<std::atomic<int>>(0);
    std::vector<std::function<void()>> next(4, [nextRuns] { ++*nextRuns; });
    const std::vector<bool> nextMade = frames.run(std::move(next));
    const auto nextNotMade = static_cast<std::size_t>(std::count(nextMade.begin(), nextMade.end(), false));
    EXPECT_EQ(static_cast<std::size_t>(nextRuns->load()), 4 - nextNotMade);
    EXPECT_LE(notMade.size() + nextNotMade, 3u) << "a lane that no worker stood still in was left unmade";

    workers.release();
    const auto ran = [&] {
        for (const std::size_t k : notMade) {
            if ((*runs)[k].load() != 1) {
                return false;
            }
        }
        return nextRuns->load() == 4;
    };
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!ran() && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    for (std::size_t k = 0; k < kLanes; ++k) {
        EXPECT_EQ((*runs)[k].load(), 1) << k;
    }
    EXPECT_EQ(nextRuns->load(), 4);
}

// Going while a worker stands still in a lane returns at once; the lane ends on its worker, joined off this thread.
TEST(StepFrames, GoesWithoutWaitingForALaneUnderWay) {
    HeldWorkers workers;
    auto frames = std::make_unique<StepFrames>(3, 10ms);
    frames->onWorker = workers.hold();
    auto ended = std::make_shared<std::atomic<int>>(0);
    std::vector<std::function<void()>> jobs;
    for (int k = 0; k < 8; ++k) {
        jobs.emplace_back([&workers, ended] {
            workers.someHeld();
            ++*ended;
        });
    }
    frames->run(std::move(jobs));
    const auto began = std::chrono::steady_clock::now();
    frames.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s);
    workers.release();
    // The lanes under way end on their threads, joined off this one.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (finishing_threads::running() > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    EXPECT_EQ(ended->load(), 8);
}

} // namespace
