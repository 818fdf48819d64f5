/*
 * Passes bytes from a writer to a reader through a ring, copying in at most two pieces where the
 * data crosses the end. Both sides hold the lock while copying, and the read position is derived
 * from writePos and fill instead of being stored.
 */
#include "device/protocol/StreamFifo.h"

#include <algorithm>
#include <cstring>
#include <mutex>

StreamFifo::StreamFifo(std::uint64_t capacity) : buffer(capacity), capacity(capacity) {}

std::uint64_t StreamFifo::append(const std::uint8_t* data, std::uint64_t n) {
    std::lock_guard<Spinlock> guard(lock);
    if (capacity == 0 || n == 0) {
        return fill;
    }
    if (n > capacity) {
        // Only the newest capacity bytes can survive; the rest would be overwritten at once.
        writePos = (writePos + (n - capacity)) % capacity;
        fill = std::min(capacity, fill + (n - capacity));
        data += n - capacity;
        n = capacity;
    }
    // With capacity 8 and writePos 6, 5 bytes go as 2 at the end and 3 at offset 0, leaving
    // writePos at 3.
    const std::uint64_t first = std::min(n, capacity - writePos);
    std::memcpy(buffer.data() + writePos, data, first);
    if (n > first) {
        std::memcpy(buffer.data(), data + first, n - first);
        touchedEnd_ = capacity;
    } else {
        touchedEnd_ = std::max(touchedEnd_, writePos + first);
    }
    fill = std::min(capacity, fill + n);
    writePos = (writePos + n) % capacity;
    return fill;
}

std::uint64_t StreamFifo::take(std::uint8_t* dst, std::uint64_t max) {
    std::lock_guard<Spinlock> guard(lock);
    if (capacity == 0) {
        return 0;
    }
    // Capacity is added first so the unsigned subtraction cannot go below zero: writePos 3 with
    // fill 5 of 8 gives 6.
    const std::uint64_t start = (writePos + capacity - fill) % capacity;
    const std::uint64_t n = std::min(fill, max);
    const std::uint64_t first = std::min(n, capacity - start);
    std::memcpy(dst, buffer.data() + start, first);
    if (n > first) {
        std::memcpy(dst + first, buffer.data(), n - first);
    }
    fill -= n;
    if (fill == 0) {
        // Moving the start is only possible with nothing unread, as the read position follows from
        // writePos.
        writePos = 0;
        if (touchedEnd_ > kResidentKeep) {
            buffer.release(kResidentKeep, touchedEnd_ - kResidentKeep);
            touchedEnd_ = kResidentKeep;
        }
    }
    return n;
}

std::uint64_t StreamFifo::usage() {
    std::lock_guard<Spinlock> guard(lock);
    return fill;
}
