/*
 * Reads the kernel's processor-time counter of the calling thread as nanoseconds, so readings
 * compare only within one thread.
 */
#include "core/system/ThreadClock.h"

#include <time.h>

ThreadProcessorClock::time_point ThreadProcessorClock::now() noexcept {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return time_point(std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec));
}
