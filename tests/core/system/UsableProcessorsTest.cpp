#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/system/UsableProcessors.h"

namespace {

// A process started on some of the machine's processors (taskset, a container's share) builds on as many workers as
// it may use, not one per processor of the machine, which would only queue up for the few it has: a thread let run on
// one processor, then on two (where the machine gives two), counts that many.
TEST(UsableProcessors, CountsTheProcessorsThisProcessMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> mine;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            mine.push_back(processor);
        }
    }
    ASSERT_FALSE(mine.empty());
    for (std::size_t share = 1; share <= std::min<std::size_t>(2, mine.size()); ++share) {
        unsigned counted = 0;
        std::thread([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < share; ++i) {
                CPU_SET(mine[i], &some);
            }
            ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
            counted = usableProcessors();
        }).join();
        EXPECT_EQ(counted, share);
    }
}

} // namespace
