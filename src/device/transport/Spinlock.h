#pragma once

#include <atomic>
#include <cstdint>

// A one-byte lock for the device stack's short critical sections. A waiter yields for its first 100 attempts, then
// sleeps 10 microseconds per attempt. Not re-entrant. Usable with std::lock_guard.
class Spinlock {
public:
    void lock();
    bool try_lock() { return state_.exchange(1, std::memory_order_seq_cst) == 0; }
    void unlock() { state_.store(0, std::memory_order_release); }

private:
    std::atomic<std::uint8_t> state_{0};
};
