/*
 * Grants bytes until a request does not fit or the time is up; from then on every request fails,
 * since the end is remembered.
 */
#include "model/sources/ReadingAllowance.h"

namespace ostrel {

ReadingAllowance::ReadingAllowance(std::size_t bytes, std::chrono::nanoseconds time)
    : left(bytes), until(ThreadProcessorClock::now() + time) {}

bool ReadingAllowance::hasTime() {
    if (!until || ++draws < kDrawsPerLookAtTheClock) {
        return true;
    }
    draws = 0;
    return ThreadProcessorClock::now() < *until;
}

bool ReadingAllowance::has(std::size_t bytes) {
    // The clock comes last, so a request refused for its size counts no draw.
    if (ended || bytes > left || !hasTime()) {
        ended = true;
        return false;
    }
    return true;
}

bool ReadingAllowance::take(std::size_t bytes) {
    if (!has(bytes)) {
        return false;
    }
    left -= bytes;
    return true;
}

} // namespace ostrel
