#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "core/system/WorkerPool.h"
#include "support/DiskGate.h"

namespace {

using namespace std::chrono_literals;

// A job held by a disk that stalls holds neither the jobs beside it nor the pool's end: the pool, let go while the job
// is held, returns at once and drops what was not begun, and the held job ends by itself once the disk answers.
TEST(WorkerPool, AJobHeldByTheDiskHoldsNeitherTheJobsBesideItNorThePoolsEnd) {
    // The disk answers after this at the latest: a wait for the held job is measured, not hung.
    constexpr auto kHold = 30s;
    auto disk = std::make_shared<ostrel_test::DiskGate>(kHold);
    auto held = std::make_shared<std::promise<void>>();
    std::future<void> heldEnded = held->get_future();
    auto beside = std::make_shared<std::promise<void>>();
    std::future<void> besideEnded = beside->get_future();
    auto dropped = std::make_shared<std::atomic<int>>(0);

    auto pool = std::make_unique<WorkerPool>(2);
    pool->post([disk, held] {
        disk->pass();
        held->set_value();
    });
    ASSERT_TRUE(disk->reached(kHold));
    pool->post([beside] { beside->set_value(); });
    const bool ranBeside = besideEnded.wait_for(kHold / 2) == std::future_status::ready;
    // Both threads held now: what comes after waits, and is never begun.
    pool->post([disk] { disk->pass(); });
    pool->post([dropped] { ++*dropped; });
    const auto before = std::chrono::steady_clock::now();
    pool.reset();
    const auto letGo = std::chrono::steady_clock::now() - before;
    disk->open();

    EXPECT_TRUE(ranBeside) << "a job waited behind the one the disk held";
    EXPECT_LT(letGo, kHold / 3) << "the pool's end waited for the held job";
    EXPECT_EQ(heldEnded.wait_for(60s), std::future_status::ready) << "the held job did not end once the disk answered";
    EXPECT_TRUE(finishing_threads::joinWithin(60s)) << "the pool's threads did not end";
    EXPECT_EQ(dropped->load(), 0) << "a job not begun ran after the pool had gone";
}

} // namespace
