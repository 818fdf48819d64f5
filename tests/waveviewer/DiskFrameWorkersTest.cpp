// A viewer's workers for the frames that wait on a disk: the lanes of a batch side by side, and going without waiting
// for a lane that a read holds up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/system/FinishingThreads.h"
#include "waveviewer/DiskFrameWorkers.h"

namespace {

using namespace std::chrono_literals;
using wave_viewer::DiskFrameWorkers;

// A gate that jobs wait at until it opens, counting those that came to it.
class Gate {
public:
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForArrivals(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return arrived_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

// Each batch's jobs all run once, four side by side, and its `done` comes once after the last; one that throws ends
// there and the batch goes on.
TEST(DiskFrameWorkers, RunsABatchSideBySideAndTellsOnceItsLastJobEnded) {
    DiskFrameWorkers workers(4);
    for (int batch = 0; batch < 3; ++batch) {
        SCOPED_TRACE(batch);
        Gate gate;
        std::vector<std::atomic<int>> runs(9);
        std::vector<std::function<void()>> jobs;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            jobs.emplace_back([&, k] {
                ++runs[k];
                // The first four meet before any ends: they run side by side.
                if (k < 4) {
                    gate.pass();
                }
                if (k == 5) {
                    throw std::runtime_error("a lane that could not be made");
                }
            });
        }
        std::promise<int> told;
        std::atomic<int> dones{0};
        workers.run(std::move(jobs), [&] {
            int ran = 0;
            for (const std::atomic<int>& count : runs) {
                ran += count.load();
            }
            if (++dones == 1) {
                told.set_value(ran);
            }
        });
        EXPECT_TRUE(gate.waitForArrivals(4)) << "the first four jobs did not run side by side";
        gate.open();
        std::future<int> ran = told.get_future();
        ASSERT_EQ(ran.wait_for(30s), std::future_status::ready) << "the batch's end was not told";
        EXPECT_EQ(ran.get(), 9) << "told before every job had run";
        for (const std::atomic<int>& count : runs) {
            EXPECT_EQ(count.load(), 1);
        }
        EXPECT_EQ(dones.load(), 1);
    }
}

// The workers go while a job waits on what stands for a slow disk: they return at once, run none of the jobs not
// begun and tell no one; the job goes on with what it owns, ends once its read does, and its thread is joined.
TEST(DiskFrameWorkers, GoWithoutWaitingForAJobUnderWay) {
    Gate disk;
    auto read = std::make_shared<std::vector<int>>(1000, 7);
    std::atomic<int> sum{0};
    std::atomic<int> begun{0};
    std::atomic<bool> told{false};
    auto workers = std::make_unique<DiskFrameWorkers>(1);
    std::vector<std::function<void()>> jobs;
    jobs.emplace_back([&disk, &sum, &begun, read] {
        ++begun;
        disk.pass();
        for (const int value : *read) {
            sum += value;
        }
    });
    jobs.emplace_back([&begun] { ++begun; });
    workers->run(std::move(jobs), [&told] { told = true; });
    ASSERT_TRUE(disk.waitForArrivals(1));
    std::weak_ptr<std::vector<int>> owned = read;
    read.reset();

    auto gone = std::async(std::launch::async, [&workers] { workers.reset(); });
    const bool returned = gone.wait_for(30s) == std::future_status::ready;
    disk.open();
    gone.get();
    EXPECT_TRUE(returned) << "the workers waited for the job under way";

    ASSERT_TRUE([&] {
        for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
            // This job's thread and any other workers let go before.
            if (finishing_threads::running() == 0) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }()) << "the job's thread never ended";
    EXPECT_EQ(sum.load(), 7000) << "the job did not read all it owned";
    EXPECT_TRUE(owned.expired()) << "what the job owned outlived it";
    EXPECT_EQ(begun.load(), 1) << "a job not begun ran after the workers had gone";
    EXPECT_FALSE(told.load()) << "the batch's end was told after the workers had gone";
}

} // namespace
