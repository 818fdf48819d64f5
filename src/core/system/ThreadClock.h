#pragma once

#include <chrono>

// The processor time the calling thread has used, as a steady clock: the time a piece of work took of its own,
// whatever the machine's speed, without the time its thread stood in the processor's queue behind other programs.
// A look at it is a call into the kernel (a few hundred nanoseconds): look at it now and then, not at every step.
struct ThreadProcessorClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadProcessorClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};
