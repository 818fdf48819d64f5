#include "device/transport/Spinlock.h"

#include <chrono>
#include <sched.h>
#include <thread>

void Spinlock::lock() {
    int attempts = 0;
    while (state_.exchange(1, std::memory_order_seq_cst) == 1) {
        ++attempts;
        if (attempts <= 100) {
            sched_yield();
        } else {
            // sleep_for resumes after a signal with the remaining time.
            std::this_thread::sleep_for(std::chrono::microseconds(10));
        }
    }
}
