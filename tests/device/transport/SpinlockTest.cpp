/*
 * Checks that a Spinlock serialises increments from several threads and that try_lock refuses a
 * lock already held.
 */
#include <gtest/gtest.h>

#include "device/transport/Spinlock.h"

#include <mutex>
#include <thread>
#include <vector>

TEST(Spinlock, ExcludesOtherThreads) {
    Spinlock lock;
    std::uint64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard<Spinlock> guard(lock);
                // Not atomic: overlapping increments could lose counts, leaving less than 4 *
                // 20000 = 80000.
                ++counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 80000u);
}

TEST(Spinlock, TryLockFailsWhileHeld) {
    Spinlock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
    // One unlock must suffice, even after the refused attempt.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}
