/*
 * Moves bytes to and from the bridge through a ring of outstanding asynchronous reads and a direct
 * write call. The constructor queues the slots' reads; read() harvests the slot at currentSlot,
 * copies its bytes into readBuffer, queues the slot again and steps on to the next. Methods whose
 * names end in Locked expect the caller to hold the spinlock. Failures that persist set the broken
 * flag, after which reads deliver nothing and writes take nothing; close() nulls the handle, with
 * the same effect.
 */
#include "device/transport/FT601Device.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

using ostrel::platform::BridgeHandle;
using ostrel::platform::DriverStatus;
using ostrel::platform::kReadPipe;
using ostrel::platform::kWritePipe;
using ostrel::platform::statusCode;

namespace {
constexpr std::uint32_t kBootLineMask = 1;
constexpr std::uint32_t kPipeTimeoutMs = 500;
constexpr auto kBootLineDelay = std::chrono::milliseconds(100);
} // namespace

FT601Device::FT601Device(const std::string& serialNumber, std::mutex& d3xxMutex, ostrel::platform::Ft60xDriver& driver)
    : driver(driver), serialNumber(serialNumber), d3xxMutex(d3xxMutex),
      lastReportTime(std::chrono::steady_clock::now()) {
    for (auto& buffer : slotBuffers) {
        buffer.assign(kSlotSize, 0);
    }
    // Sized once and not resized later: at 0x40004 bytes it holds a full slot of 0x40000, and
    // readBuffer.size tells how much of it is valid.
    readBuffer.data.assign(kReadBufferSize, 0);

    std::lock_guard<Spinlock> guard(lock);
    // Set-up stops silently at the first failure; the object stays usable in whatever state it reached.
    BridgeHandle opened = BridgeHandle::Null;
    if (driver.openBySerial(serialNumber, opened) != DriverStatus::Ok || opened == BridgeHandle::Null) {
        return;
    }
    handle = opened;
    if (driver.configureGpio(handle, kBootLineMask, kBootLineMask) != DriverStatus::Ok) {
        return;
    }
    driver.setPipeTimeout(handle, kReadPipe, kPipeTimeoutMs);
    driver.setPipeTimeout(handle, kWritePipe, kPipeTimeoutMs);
    for (auto& record : slotOverlapped) {
        if (driver.prepareOverlapped(handle, record) != DriverStatus::Ok) {
            return;
        }
    }
    // Queued in index order, the order in which harvestLocked visits the slots. If slot 2 fails,
    // slots 0 and 1 are armed and slots 2 to 5 stay unarmed until harvestLocked reaches them and
    // queues them in their turn.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const DriverStatus status = driver.startRead(handle, kReadPipe, slotBuffers[slot].data(), kSlotSize,
                                                     &slotLengths[slot], slotOverlapped[slot]);
        if (status != DriverStatus::IoPending) {
            return;
        }
        slotArmed[slot] = true;
    }
    currentSlot = 0;
}

FT601Device::~FT601Device() {
    close();
}

// Makes its attempts back to back and logs only the status of the last one. A success also clears
// the slot's count of failed turns, so that only failures in a row add up.
bool FT601Device::armSlotLocked(int slot) {
    DriverStatus status = DriverStatus::OtherError;
    for (int attempt = 0; attempt < kRearmAttempts; ++attempt) {
        status = driver.startRead(handle, kReadPipe, slotBuffers[slot].data(), kSlotSize, &slotLengths[slot],
                                  slotOverlapped[slot]);
        if (status == DriverStatus::Ok || status == DriverStatus::IoPending) {
            slotArmed[slot] = true;
            slotFailedTurns[slot] = 0;
            return true;
        }
    }
    ostrel::log << ostrel::ERROR << "FT601 bad FT_ReadPipeAsync " << serialNumber
                << " FT_STATUS: " << statusCode(status) << std::endl;
    slotArmed[slot] = false;
    return false;
}

void FT601Device::rearmLocked(int slot) {
    // The count rises once per failed turn, not per attempt: three turns of three attempts, nine
    // refusals in a row for one slot, break the link.
    if (!armSlotLocked(slot) && ++slotFailedTurns[slot] >= kRearmTurns) {
        markBrokenLocked("a read slot cannot be queued again");
    }
}

void FT601Device::markBrokenLocked(const char* reason) {
    // The exchange returns the former value, so only the first call logs its reason.
    if (!broken_.exchange(true, std::memory_order_acq_rel)) {
        ostrel::log << ostrel::ERROR << "FT601 link broken " << serialNumber << ": " << reason << std::endl;
    }
}

// Looks at the current slot, waits only if its transfer is outstanding, then looks once more. If
// the wait ended without a finished transfer, the second look leaves the size at 0 and the caller
// simply reads again.
StreamReadBuffer& FT601Device::read() {
    BridgeHandle waitOn = BridgeHandle::Null;
    int slot = 0;
    {
        std::lock_guard<Spinlock> guard(lock);
        if (harvestLocked()) {
            return readBuffer;
        }
        // Copied while the lock is held, because close() may null the handle during the wait.
        waitOn = handle;
        slot = currentSlot;
    }
    // The current transfer is still outstanding: wait for it to end (by the read pipe's time-out at the latest)
    // without the lock, so that writes go on meanwhile. close() ends the wait.
    std::uint32_t ignored = 0;
    // The length is ignored because harvestLocked polls the same transfer again, without waiting,
    // and takes the length from there.
    driver.pollRead(waitOn, slotOverlapped[slot], ignored, true);
    std::lock_guard<Spinlock> guard(lock);
    harvestLocked();
    return readBuffer;
}

bool FT601Device::harvestLocked() {
    // Cleared first, so that each early return below delivers an empty buffer and not the previous
    // transfer's bytes.
    readBuffer.size = 0;
    try {
        // True here means that there is nothing to wait for, so read() returns at once with size
        // 0.
        if (handle == BridgeHandle::Null || linkBroken()) {
            return true;
        }
        const int slot = currentSlot;
        if (!slotArmed[slot]) {
            // Its read could not be queued on its last turn. Queue it now, in its turn, and move on: the reads of
            // the other slots were queued earlier and end first, so the stream keeps its order and no ended
            // transfer is delivered twice.
            rearmLocked(slot);
            currentSlot = (currentSlot + 1) % kSlotCount;
            return true;
        }
        std::uint32_t length = 0;
        const DriverStatus status = driver.pollRead(handle, slotOverlapped[slot], length, false);
        if (status == DriverStatus::DeviceNotConnected) {
            markBrokenLocked("the bridge is gone");
            return true;
        }
        if (status == DriverStatus::IoIncomplete) {
            return false; // not ended yet; the same slot is polled next time
        }
        // A timed-out transfer has ended too: the bytes that did arrive, perhaps none, are
        // delivered and the slot is queued again like a full one.
        if (status != DriverStatus::Ok && status != DriverStatus::Timeout) {
            return true;
        }
        // Limited to the slot size, so that the copy stays within both buffers whatever length was
        // reported.
        const std::uint64_t count = std::min<std::uint64_t>(length, kSlotSize);
        std::memcpy(readBuffer.data.data(), slotBuffers[slot].data(), count);
        readBuffer.size = count;
        bytesSinceReport += count;
        updateStatisticsLocked(count);

        // The slot goes back to the driver only after its bytes were copied out, since a new read
        // may overwrite the slot's buffer at once.
        slotArmed[slot] = false;
        rearmLocked(slot);
        currentSlot = (currentSlot + 1) % kSlotCount;
    } catch (...) {
        readBuffer.size = 0;
    }
    return true;
}

void FT601Device::setClock(Clock newClock) {
    std::lock_guard<Spinlock> guard(lock);
    clock = std::move(newClock);
    // The report period restarts on the new clock, as times from two different clocks cannot be
    // subtracted.
    lastReportTime = clock();
}

// Runs once per harvested transfer. It keeps the longest gap between two transfers together with
// the byte counts of the transfers on either side of it.
void FT601Device::updateStatisticsLocked(std::uint64_t count) {
    const auto now = clock();
    // The default time point marks that no transfer was seen yet; the first one only starts the
    // measurement.
    if (lastEventTime != std::chrono::steady_clock::time_point{}) {
        const std::int64_t intervalUs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastEventTime).count() / 1000;
        if (intervalUs > maxIntervalUs) {
            maxIntervalUs = intervalUs;
            maxPrevEventBytes = lastEventBytes;
            maxCurrentEventBytes = count;
        }
    }
    lastEventTime = now;
    lastEventBytes = count;

    // Cut down to whole seconds: with a period of 4.0, 3.9 s counts as 3 and no report is due,
    // while 4.2 s counts as 4 and one is.
    const auto wholeSeconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastReportTime).count() / 1000000000LL;
    if (static_cast<double>(wholeSeconds) >= reportPeriod) {
        // An idle link's line would only repeat its rate (its intervals are those of the read time-outs).
        if (lastReportedBytes != bytesSinceReport) {
            // The optional starts empty, so the first due line is logged even for 0 bytes.
            ostrel::log << ostrel::INFO << "Data rate(read): " << static_cast<double>(bytesSinceReport) / reportPeriod
                        << " bytes/sec, "
                        << "Max interval between calls: " << maxIntervalUs << " microseconds, "
                        << "Prev event bytes: " << maxPrevEventBytes << ", "
                        << "Current event bytes: " << maxCurrentEventBytes << std::endl;
            lastReportedBytes = bytesSinceReport;
        }
        // lastEventTime is not reset with the rest, so a gap that spans two periods is still
        // measured and counts in the second.
        lastReportTime = now;
        bytesSinceReport = 0;
        maxIntervalUs = 0;
        maxPrevEventBytes = 0;
        maxCurrentEventBytes = 0;
    }
}

unsigned long FT601Device::write(std::vector<std::uint8_t> bytes) {
    std::lock_guard<Spinlock> guard(lock);
    try {
        // A broken link takes nothing, quietly: its loss has been reported once already.
        if (handle == BridgeHandle::Null || bytes.empty() || linkBroken()) {
            return 0;
        }
        // The driver takes a 32-bit length, so a longer vector is sent in part and the return
        // value tells the caller how much.
        const auto n =
            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t written = 0;
        const DriverStatus status = driver.writeToPipe(handle, kWritePipe, bytes.data(), n, written, kPipeTimeoutMs);
        if (status == DriverStatus::Ok && written == n) {
            failedWrites = 0;
            return n;
        }
        if (status == DriverStatus::DeviceNotConnected) {
            // Aborting or flushing a pipe of a bridge that is gone would only fail too.
            markBrokenLocked("the bridge is gone");
            return 0;
        }
        // A failure status counts as nothing taken, whatever the driver wrote to the count. One
        // accepted byte is enough to restart the run of failed writes.
        const unsigned long accepted = status == DriverStatus::Ok ? std::min(written, n) : 0;
        failedWrites = accepted == 0 ? failedWrites + 1 : 0;
        // Eight failures in a row are logged below and the ninth breaks the link.
        if (failedWrites > kFailedWritesBeforeBroken) {
            markBrokenLocked("the bridge takes no more bytes");
            return 0;
        }
        ostrel::log << ostrel::ERROR << "Incomplete write to FT601 device. Expected: " << n << ", Written: " << written
                    << " FT_STATUS: " << statusCode(status) << std::endl;
        abortAndFlushLocked();
        return accepted;
    } catch (...) {
        return 0;
    }
}

void FT601Device::abortAndFlushLocked() {
    // A broken link has nothing to discard, and saying that it cannot would only repeat its loss.
    if (handle == BridgeHandle::Null || linkBroken()) {
        return;
    }
    if (const DriverStatus s = driver.abortPipe(handle, kWritePipe); s != DriverStatus::Ok) {
        ostrel::log << ostrel::ERROR << "FT_AbortPipe failed with status: " << statusCode(s) << std::endl;
    }
    // Tried even when the abort failed, as the two calls are reported separately.
    if (const DriverStatus s = driver.flushPipe(handle, kWritePipe); s != DriverStatus::Ok) {
        ostrel::log << ostrel::ERROR << "FT_FlushPipe failed with status: " << statusCode(s) << std::endl;
    }
}

void FT601Device::flushWriteBuffer() {
    // The spinlock is not re-entrant, so code that already holds it must call abortAndFlushLocked
    // directly.
    std::lock_guard<Spinlock> guard(lock);
    abortAndFlushLocked();
}

void FT601Device::startBoot() {
    // Called outside the block below because it takes the lock itself. Output is discarded both
    // before and after the pulse.
    flushWriteBuffer();
    {
        // Held through both delays, about 200 ms, so that no write reaches the bridge during the
        // pulse or the pause after it.
        std::lock_guard<Spinlock> guard(lock);
        // Low for 100 ms, then high; the image follows no earlier than 100 ms later.
        if (handle != BridgeHandle::Null) {
            driver.setGpio(handle, kBootLineMask, 0);
        }
        std::this_thread::sleep_for(kBootLineDelay);
        if (handle != BridgeHandle::Null) {
            driver.setGpio(handle, kBootLineMask, kBootLineMask);
        }
        std::this_thread::sleep_for(kBootLineDelay);
    }
    flushWriteBuffer();
}

void FT601Device::endBoot() {
    std::lock_guard<Spinlock> guard(lock);
    // The lock is held while waiting, which keeps writes out until the line has gone low; it stays
    // low afterwards.
    std::this_thread::sleep_for(kBootLineDelay);
    if (handle != BridgeHandle::Null) {
        driver.setGpio(handle, kBootLineMask, 0);
    }
}

void FT601Device::close() {
    std::lock_guard<Spinlock> guard(lock);
    if (handle != BridgeHandle::Null) {
        driver.closeBridge(handle);
        // Makes a second close(), such as the destructor's, do nothing, and turns later reads and
        // writes away before they reach the driver.
        handle = BridgeHandle::Null;
        slotArmed.fill(false);
    }
}
