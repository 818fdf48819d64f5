#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "core/UsableProcessors.h"

namespace {

// A process started on some of the machine's processors (taskset, a container's share) builds on as many workers as
// it may use, not one per processor of the machine, which would only queue up for the few it has.
TEST(UsableProcessors, CountsTheProcessorsThisProcessMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(usableProcessors(), static_cast<unsigned>(CPU_COUNT(&allowed)));
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) {
        ++first;
    }
    unsigned onOne = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        onOne = usableProcessors();
    }).join();
    EXPECT_EQ(onOne, 1u);
}

} // namespace
