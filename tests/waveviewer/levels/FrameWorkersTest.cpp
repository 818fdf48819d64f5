#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#include "waveviewer/levels/FrameWorkers.h"

using wave_viewer::FrameWorkers;

TEST(FrameWorkers, RunsEveryJobOnceAndReturnsOnlyWhenAllAreDone) {
    // Without workers, with fewer jobs than threads and with many more; rounds one after another on the same threads.
    for (const unsigned threads : {0u, 1u, 3u}) {
        FrameWorkers workers(threads);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{64}}) {
            for (int round = 0; round < 20; ++round) {
                std::vector<std::atomic<int>> runs(count);
                std::atomic<std::size_t> finished{0};
                workers.run(count, [&](std::size_t k) {
                    // A job that takes a while: the caller must still wait for it.
                    if (k % 7 == 0) {
                        std::this_thread::yield();
                    }
                    ++runs[k];
                    ++finished;
                });
                ASSERT_EQ(finished.load(), count) << threads << " threads, " << count << " jobs";
                for (std::size_t k = 0; k < count; ++k) {
                    ASSERT_EQ(runs[k].load(), 1) << "job " << k << " of " << count << ", " << threads << " threads";
                }
            }
        }
    }
}

TEST(FrameWorkers, SpreadsJobsOverItsThreadsAndTheCaller) {
    FrameWorkers workers(2);
    // Each job waits until three threads are in jobs at once: that happens only when both workers and the caller take
    // a job (bounded, so that a fault fails rather than hangs).
    std::atomic<int> inside{0};
    std::atomic<bool> metAll{false};
    workers.run(3, [&](std::size_t) {
        ++inside;
        for (int spin = 0; spin < 2000000 && inside.load() < 3; ++spin) {
            std::this_thread::yield();
        }
        metAll = metAll || inside.load() == 3;
    });
    EXPECT_TRUE(metAll);
}

TEST(FrameWorkers, AJobsFailureReachesTheCallerAfterTheOtherJobs) {
    FrameWorkers workers(2);
    std::atomic<int> done{0};
    EXPECT_THROW(workers.run(16,
                             [&](std::size_t k) {
                                 if (k == 5) {
                                     throw std::runtime_error("no memory for the path");
                                 }
                                 ++done;
                             }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 15);
    // And the next round runs as usual.
    done = 0;
    workers.run(16, [&](std::size_t) { ++done; });
    EXPECT_EQ(done.load(), 16);
}
