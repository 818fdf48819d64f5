#include "core/system/MappedPagesBringIn.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "core/LoadProgress.h"
#include "core/system/UsableProcessors.h"

namespace {

// Bytes mapped between two reports of the progress, and looks whether the load is still wanted; brought in under one
// hold of the pages, which another program cutting the file waits for at most, per thread, before the studio lets go
// (from the page cache a few milliseconds, from a disk a fraction of a second; smaller steps cost the open more).
constexpr std::size_t STEP_BYTES = std::size_t{32} << 20;

// Brings one step of the mapped file's pages into the mapping, reading from the disk what the page cache does not hold.
void bringInStep(const unsigned char* at, std::size_t length) {
    auto* from = const_cast<unsigned char*>(at);
#if defined(MADV_POPULATE_READ)
    if (::madvise(from, length, MADV_POPULATE_READ) == 0) {
        return;
    }
#endif
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    volatile unsigned char sum = 0;
    for (std::size_t offset = 0; offset < length; offset += page) {
        sum = sum + from[offset];
    }
}

// The processors this process may run on, at most four: the threads that bring a file in.
unsigned bringInThreads() {
    return std::min(usableProcessors(), 4u);
}

} // namespace

MappedPagesBringIn bringInPages(const LeasedMapping& mapping, LoadProgress* progress) {
    const std::size_t size = mapping.size();
    const std::size_t steps = (size + STEP_BYTES - 1) / STEP_BYTES;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> brought{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> lost{false};
    const auto work = [&] {
        for (std::size_t step = next++; step < steps && !cancelled && !lost; step = next++) {
            if (progress != nullptr && progress->isCancelled()) {
                cancelled = true;
                return;
            }
            const std::size_t from = step * STEP_BYTES;
            const std::size_t length = std::min(STEP_BYTES, size - from);
            {
                const LeasedMapping::Hold held = mapping.hold();
                if (!held) {
                    lost = true;
                    return;
                }
                bringInStep(mapping.data() + from, length);
            }
            const std::size_t done = brought += length;
            if (progress != nullptr) {
                progress->reportRead(done, size);
            }
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < bringInThreads() && i < steps; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // this thread brings in the rest
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return lost ? MappedPagesBringIn::Lost : cancelled ? MappedPagesBringIn::Cancelled : MappedPagesBringIn::Done;
}
