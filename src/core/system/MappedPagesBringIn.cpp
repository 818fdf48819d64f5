#include "core/system/MappedPagesBringIn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "core/LoadProgress.h"
#include "core/system/UsableProcessors.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes a thread takes at a time, reported to the progress once brought in.
constexpr std::size_t STEP_BYTES = std::size_t{32} << 20;
// How long a piece is meant to take: what a program cutting the file waits for at most, per thread, before the studio
// lets go, once the pace is known.
constexpr std::chrono::microseconds PIECE_TIME{20'000};
// The smallest piece: what the system reads ahead of a page of a mapping in one go anyway.
constexpr std::size_t PIECE_LEAST = std::size_t{128} << 10;
// The largest piece read from the disk at once: the system has a program that cuts the file wait for the reads of it
// under way, and a piece sized by a fast stretch of the disk may meet a slow one.
constexpr std::size_t DISK_PIECE_MOST = std::size_t{8} << 20;

// The size of each next piece, from the pace the last one went: between PIECE_LEAST and `most`.
class PiecePace {
public:
    explicit PiecePace(std::size_t most) : most_(most) {}
    std::size_t next() const { return next_; }
    void took(std::size_t bytes, Clock::duration time) {
        const double seconds = std::chrono::duration<double>(time).count();
        const double wanted =
            seconds > 0.0 ? static_cast<double>(bytes) * std::chrono::duration<double>(PIECE_TIME).count() / seconds
                          : static_cast<double>(most_);
        const auto bounded =
            static_cast<std::size_t>(std::clamp(wanted, static_cast<double>(PIECE_LEAST), static_cast<double>(most_)));
        next_ = bounded / PIECE_LEAST * PIECE_LEAST;
    }

private:
    std::size_t most_;
    std::size_t next_ = PIECE_LEAST;
};

// Brings one piece of the mapped file's pages into the mapping, reading from the disk what the page cache does not
// hold; the system's error when a page cannot be read (its disk failed), which is then never touched.
int bringInPiece(const unsigned char* at, std::size_t length) {
    auto* from = const_cast<unsigned char*>(at);
#if defined(MADV_POPULATE_READ)
    if (::madvise(from, length, MADV_POPULATE_READ) == 0) {
        return 0;
    }
    // EFAULT where a read of a page would be a bus error; EIO and EHWPOISON tell the same otherwise.
    if (const int error = errno; error == EFAULT || error == EIO || error == EHWPOISON) {
        return error;
    }
#endif
    // A system that cannot bring the pages in on request: each is read once. A page that cannot be read is a bus
    // error, which the mapping's guard turns into zeros and the mapping unreadable.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    volatile unsigned char sum = 0;
    for (std::size_t offset = 0; offset < length; offset += page) {
        sum = sum + from[offset];
    }
    return 0;
}

// The processors this process may run on, at most four: the threads that bring a file in.
unsigned bringInThreads() {
    return std::min(usableProcessors(), 4u);
}

} // namespace

MappedPagesBringIn bringInPages(const LeasedMapping& mapping, LoadProgress* progress, std::string& unreadable) {
    const std::size_t size = mapping.size();
    const std::size_t steps = (size + STEP_BYTES - 1) / STEP_BYTES;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> brought{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> failed{false};
    std::mutex failing;
    const auto fail = [&](std::size_t at, std::size_t length) {
        std::string why = mapping.readFailure(at, length);
        std::lock_guard lock(failing);
        if (!failed.exchange(true)) {
            unreadable = why.empty() ? "the system did not say why" : std::move(why);
        }
    };
    const auto stopped = [&] { return cancelled.load() || lost.load() || failed.load(); };
    // Reads what the page cache lacks of [at, at + length) from the disk, in pieces paced by the disk, without a hold:
    // false once the load stops meanwhile. A piece that cannot be read so is met again under the hold.
    const auto readFromDisk = [&](std::size_t at, std::size_t length, PiecePace& pace) {
        for (const std::size_t end = at + length; at < end;) {
            if (progress != nullptr && progress->isCancelled()) {
                cancelled = true;
            }
            if (mapping.losing()) {
                // Let go of meanwhile: nothing more is worth reading, and the hold will say why.
                return true;
            }
            if (stopped()) {
                return false;
            }
            const std::size_t piece = std::min(pace.next(), end - at);
            const Clock::time_point started = Clock::now();
            if (!mapping.inMemory(at, piece)) {
                mapping.prefetch(at, piece);
                pace.took(piece, Clock::now() - started);
            }
            at += piece;
        }
        return true;
    };
    const auto work = [&] {
        PiecePace heldPace(STEP_BYTES);
        PiecePace diskPace(DISK_PIECE_MOST);
        for (std::size_t step = next++; step < steps && !stopped(); step = next++) {
            const std::size_t end = std::min(size, (step + 1) * STEP_BYTES);
            for (std::size_t at = step * STEP_BYTES; at < end;) {
                if (progress != nullptr && progress->isCancelled()) {
                    cancelled = true;
                }
                if (stopped()) {
                    return;
                }
                const std::size_t length = std::min(heldPace.next(), end - at);
                // What the disk must give is read first, without a hold: the hold then only maps pages the page cache
                // holds, and another program waits for no disk.
                if (!mapping.inMemory(at, length) && !readFromDisk(at, length, diskPace)) {
                    return;
                }
                const Clock::time_point started = Clock::now();
                int error = 0;
                {
                    const LeasedMapping::Hold held = mapping.hold();
                    if (!held) {
                        // Let go of: because another program asked, or because a read of the disk failed.
                        if (mapping.unreadable()) {
                            fail(at, length);
                        } else {
                            lost = true;
                        }
                        return;
                    }
                    error = bringInPiece(mapping.data() + at, length);
                }
                if (error != 0 || mapping.unreadable()) {
                    fail(at, length);
                    return;
                }
                heldPace.took(length, Clock::now() - started);
                at += length;
            }
            const std::size_t done = brought += end - step * STEP_BYTES;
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
    if (failed) {
        return MappedPagesBringIn::Unreadable;
    }
    return lost ? MappedPagesBringIn::Lost : cancelled ? MappedPagesBringIn::Cancelled : MappedPagesBringIn::Done;
}
