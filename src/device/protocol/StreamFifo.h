#pragma once

#include "device/protocol/ReservedBuffer.h"
#include "device/transport/Spinlock.h"

#include <cstdint>

// The ring between a unit's read thread and its parse thread. The writer appends at writePos, wrapping at capacity;
// when the ring is full the oldest bytes are overwritten. The oldest unread byte is at
// (writePos + capacity - fill) mod capacity. lock guards the counters and the bytes between them.
//
// The storage is reserved, not filled: pages are committed as bytes land on them. Whenever the reader empties the
// ring the writer starts again at offset 0, and pages far beyond it are handed back, so a link costs about its
// largest backlog in memory, not the ring's capacity.
struct StreamFifo {
    static constexpr std::uint64_t kDefaultCapacity = 0x80000000ULL;
    // Bytes at the start of the ring that stay committed when the ring empties.
    static constexpr std::uint64_t kResidentKeep = 0x800000ULL;

    explicit StreamFifo(std::uint64_t capacity = kDefaultCapacity);

    // Writer side: appends n bytes (of which only the last capacity can be kept). Returns fill afterwards.
    std::uint64_t append(const std::uint8_t* data, std::uint64_t n);
    // Reader side: moves up to max of the oldest bytes to dst, in stream order. Returns how many.
    std::uint64_t take(std::uint8_t* dst, std::uint64_t max);
    // Current fill, under the lock.
    std::uint64_t usage();

    ReservedBuffer buffer;
    Spinlock lock;
    std::uint64_t writePos = 0;
    std::uint64_t fill = 0;
    std::uint64_t capacity;

private:
    // End of the region written since the last release (bytes beyond it are untouched).
    std::uint64_t touchedEnd_ = 0;
};
