/*
 * Plays a bridge between a host and a simulated unit entirely in memory. Bytes the host writes are
 * recorded and handed straight to the unit; bytes the unit produces are pulled onto wire_ and
 * copied into queued host reads. That second path has no thread of its own and runs inside
 * pollRead. A host opens the bridge, sets pin directions before levels, then prepares a read
 * record, starts it and polls it. One mutex guards the shared state, and helpers whose names end
 * in Locked expect it to be held. Injected faults are armed in advance and used up by the matching
 * operation.
 */
#include "platform/SimulatedBridge.h"

#include <algorithm>
#include <thread>

namespace ostrel::platform {

namespace {
// Bit 0 of the output levels drives the unit's boot line; the other bits are stored in gpioLevels_
// and go no further.
constexpr std::uint32_t kBootLineMask = 1;
} // namespace

SimulatedBridge::SimulatedBridge(std::string serialNumber, std::unique_ptr<SimulatedUnit> unit)
    : serialNumber_(std::move(serialNumber)), unit_(std::move(unit)) {}

// --- fault injection ---------------------------------------------------------------------------------------------

void SimulatedBridge::failNextOpens(int count, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces a count still pending instead of adding to it, so 0 disarms the fault. The other
    // fail and end counters work the same way.
    failOpens_ = count;
    failOpenStatus_ = status;
}

void SimulatedBridge::failNextGpioConfigs(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    failGpioConfigs_ = count;
}

void SimulatedBridge::failNextReadStarts(int count, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    failReadStarts_ = count;
    failReadStartStatus_ = status;
}

void SimulatedBridge::failNextWrites(int count, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    failWrites_ = count;
    failWriteStatus_ = status;
}

// Arms a single write, and a second call before that write replaces the first. Failures pending
// from failNextWrites are used up first and leave this one armed.
void SimulatedBridge::shortenNextWrite(std::uint32_t accepted, DriverStatus status) {
    std::lock_guard<std::mutex> guard(mutex_);
    shortWrite_ = true;
    shortWriteAccepted_ = accepted;
    shortWriteStatus_ = status;
}

void SimulatedBridge::failNextAborts(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    failAborts_ = count;
}

void SimulatedBridge::failNextFlushes(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    failFlushes_ = count;
}

// Spent by pumpLocked one read at a time: with 3 reads queued and a count of 2, the first two end
// empty and the third is handled normally. Bytes on the wire stay there for a later read.
void SimulatedBridge::endNextReadsEmpty(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    emptyEnds_ = count;
}

// No real time has to pass. If empty ends are armed as well, those are spent first.
void SimulatedBridge::endNextReadsByTimeout(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    timeoutEnds_ = count;
}

// Takes the unit's whole pending output, beyond the limit pumpLocked keeps, so that the garbage
// lands behind it. dropBytes_ is spent on unit output alone, so the injected bytes are not
// dropped.
void SimulatedBridge::injectGarbage(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    moveUnitOutputLocked(unit_->pendingOutput()); // what the unit sent before goes first
    wire_.insert(wire_.end(), bytes.begin(), bytes.end());
}

// Releasing ends nothing by itself; the next pollRead pumps the queue and ends the reads that can
// end.
void SimulatedBridge::holdReads(bool held) {
    std::lock_guard<std::mutex> guard(mutex_);
    readsHeld_ = held;
}

void SimulatedBridge::dropNextBytes(std::size_t count) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Adds up over calls, unlike the fault counters: 4 and then 3 lose 7 bytes.
    dropBytes_ += count;
}

// --- observation -------------------------------------------------------------------------------------------------

bool SimulatedBridge::isOpen() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return handle_ != BridgeHandle::Null;
}

bool SimulatedBridge::isPlugged() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return plugged_;
}

std::vector<std::uint8_t> SimulatedBridge::hostBytes() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return hostBytes_;
}

std::vector<bool> SimulatedBridge::bootLineHistory() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return bootLineHistory_;
}

std::uint32_t SimulatedBridge::pipeTimeout(std::uint8_t pipe) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = pipeTimeouts_.find(pipe);
    // 0 stands both for a pipe not set since the last opening and for one set to 0.
    return it == pipeTimeouts_.end() ? 0 : it->second;
}

int SimulatedBridge::abortCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return abortCount_;
}

int SimulatedBridge::flushCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return flushCount_;
}

std::uint64_t SimulatedBridge::writeAttempts() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return writeAttempts_;
}

// Does not pump, so a read whose bytes are already waiting is counted until a pollRead ends it.
std::size_t SimulatedBridge::outstandingReads() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return outstanding_.size();
}

std::size_t SimulatedBridge::bytesOnWire() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wire_.size();
}

// --- the bus's side ----------------------------------------------------------------------------------------------

void SimulatedBridge::setPlugged(bool plugged) {
    std::lock_guard<std::mutex> guard(mutex_);
    plugged_ = plugged;
    if (!plugged) {
        // The open handle dies with the connection; a replugged bridge must be opened again.
        handle_ = BridgeHandle::Null;
        // The prepared records go too, so after reopening each needs prepareOverlapped again
        // before startRead accepts it.
        dropReadsLocked();
        wire_.clear();
    }
}

// The order of the checks decides what spends an injected failure: opening an unplugged bridge
// does not, opening one that is already open does.
DriverStatus SimulatedBridge::open(BridgeHandle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!plugged_) {
        return DriverStatus::DeviceNotFound;
    }
    if (failOpens_ > 0) {
        --failOpens_;
        return failOpenStatus_;
    }
    if (handle_ != BridgeHandle::Null) {
        return DriverStatus::DeviceBusy;
    }
    handle_ = handle;
    // Each opening starts with no pin configured as an output, so configureGpio has to come before
    // setGpio. The levels in gpioLevels_ are kept.
    gpioDirection_ = 0;
    pipeTimeouts_.clear();
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::close(BridgeHandle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (handle_ != handle) {
        return DriverStatus::Ok; // a handle lost to an unplug is released without effect
    }
    handle_ = BridgeHandle::Null;
    dropReadsLocked();
    return DriverStatus::Ok;
}

// Tells a null handle from one that no longer matches. After an unplug and a reopening under a new
// handle, the old handle gets DeviceNotConnected and cannot touch the new opening's reads or pins.
DriverStatus SimulatedBridge::checkHandleLocked(BridgeHandle handle) const {
    if (handle == BridgeHandle::Null) {
        return DriverStatus::InvalidHandle;
    }
    if (!plugged_ || handle_ != handle) {
        return DriverStatus::DeviceNotConnected;
    }
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    if (failGpioConfigs_ > 0) {
        --failGpioConfigs_;
        return DriverStatus::IoError;
    }
    // Pins outside the mask keep their direction: from 0b01, a mask of 0b10 with direction 0b11
    // gives 0b11, and with direction 0b00 gives 0b01.
    gpioDirection_ = (gpioDirection_ & ~mask) | (direction & mask);
    return DriverStatus::Ok;
}

// The new levels are worked out under the lock, but the unit is called after its release, so its
// reaction to the boot line does not hold up other calls on this bridge.
DriverStatus SimulatedBridge::setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels) {
    bool bootLineSet = false;
    bool bootLineHigh = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
            return s;
        }
        // One pin that is not an output refuses the whole call: with direction 0b01, a mask of
        // 0b11 leaves 0b10, and no level changes.
        if ((mask & ~gpioDirection_) != 0) {
            return DriverStatus::InvalidArgument; // pins not configured as outputs
        }
        gpioLevels_ = (gpioLevels_ & ~mask) | (levels & mask);
        // Every accepted call whose mask covers the boot line is recorded and passed on, even when
        // the level stays the same.
        if ((mask & kBootLineMask) != 0) {
            bootLineSet = true;
            bootLineHigh = (gpioLevels_ & kBootLineMask) != 0;
            bootLineHistory_.push_back(bootLineHigh);
        }
    }
    if (bootLineSet) {
        unit_->setBootLine(bootLineHigh);
    }
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    pipeTimeouts_[pipe] = timeoutMs;
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::prepareOverlapped(BridgeHandle handle, OverlappedRead& record) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    // Tokens are not reused, so a record prepared before a close or unplug finds no slot
    // afterwards and is refused. Preparing a record again gives it a new token; the old slot stays
    // in the map until the next close or unplug.
    record.token = nextToken_++;
    slots_[record.token] = ReadSlot{};
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer,
                                        std::uint32_t size, std::uint32_t* transferred, OverlappedRead& record) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    const auto it = slots_.find(record.token);
    // A record carries one transfer at a time. Restarting an outstanding one would replace its
    // buffer and queue its token twice.
    if (pipe != kReadPipe || buffer == nullptr || it == slots_.end() || it->second.state == ReadState::Outstanding) {
        return DriverStatus::InvalidArgument;
    }
    if (failReadStarts_ > 0) {
        --failReadStarts_;
        return failReadStartStatus_; // the record keeps its previous, ended transfer
    }
    ReadSlot& slot = it->second;
    slot.state = ReadState::Outstanding;
    // Both pointers are kept raw and written during a later pollRead, possibly one for another
    // record. The caller must keep their targets alive until the read ends or a close or unplug
    // drops it.
    slot.buffer = buffer;
    slot.size = size;
    slot.transferred = transferred;
    slot.length = 0;
    slot.startedAt = std::chrono::steady_clock::now();
    outstanding_.push_back(record.token);
    // IoPending is the success result; nothing is delivered here even when bytes are already
    // waiting.
    return DriverStatus::IoPending;
}

// Checks once, or with wait set about every millisecond until the read ends or five seconds have
// passed. IoIncomplete leaves the read outstanding, so it can be polled again.
DriverStatus SimulatedBridge::pollRead(BridgeHandle handle, OverlappedRead& record, std::uint32_t& transferred,
                                       bool wait) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            // Locking afresh on each pass lets other threads unplug, close or release held reads
            // during the sleep. The handle and the slot are looked up again for the same reason:
            // either may be gone by then.
            std::lock_guard<std::mutex> guard(mutex_);
            if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
                return s;
            }
            const auto it = slots_.find(record.token);
            if (it == slots_.end() || it->second.state == ReadState::Idle) {
                return DriverStatus::InvalidArgument;
            }
            // Serves the whole queue and not just this record, so polling the second read can also
            // end the first.
            pumpLocked();
            const ReadSlot& slot = it->second;
            if (slot.state == ReadState::Ended) {
                // An ended record keeps reporting its transfer until it is started again.
                transferred = slot.length;
                return slot.status;
            }
        }
        if (!wait || std::chrono::steady_clock::now() >= deadline) {
            return DriverStatus::IoIncomplete;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

DriverStatus SimulatedBridge::writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data,
                                          std::uint32_t size, std::uint32_t& written) {
    // Cleared before the early returns, so a refused write reports 0 bytes.
    written = 0;
    std::uint32_t accepted = size;
    DriverStatus status = DriverStatus::Ok;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++writeAttempts_;
        if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
            return s;
        }
        if (pipe != kWritePipe || (data == nullptr && size != 0)) {
            return DriverStatus::InvalidArgument;
        }
        if (failWrites_ > 0) {
            --failWrites_;
            return failWriteStatus_;
        }
        if (shortWrite_) {
            shortWrite_ = false;
            // With a limit of 30, a write of 100 bytes delivers 30 and a write of 10 delivers all
            // 10. The armed status is returned in both cases, so an error status can come with
            // bytes the unit has received.
            accepted = std::min(size, shortWriteAccepted_);
            status = shortWriteStatus_;
        }
        hostBytes_.insert(hostBytes_.end(), data, data + accepted);
    }
    // The unit takes the bytes outside the bridge's lock: it never calls back into the bridge.
    unit_->receive(data, accepted);
    written = accepted;
    return status;
}

DriverStatus SimulatedBridge::abortPipe(BridgeHandle handle, std::uint8_t pipe) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    if (pipe != kWritePipe && pipe != kReadPipe) {
        return DriverStatus::InvalidArgument;
    }
    if (failAborts_ > 0) {
        --failAborts_;
        return DriverStatus::IoError;
    }
    // Refused and deliberately failed calls return earlier, so the count covers successful aborts;
    // flushCount_ works alike.
    ++abortCount_;
    return DriverStatus::Ok;
}

DriverStatus SimulatedBridge::flushPipe(BridgeHandle handle, std::uint8_t pipe) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (const DriverStatus s = checkHandleLocked(handle); s != DriverStatus::Ok) {
        return s;
    }
    if (pipe != kWritePipe && pipe != kReadPipe) {
        return DriverStatus::InvalidArgument;
    }
    if (failFlushes_ > 0) {
        --failFlushes_;
        return DriverStatus::IoError;
    }
    ++flushCount_;
    return DriverStatus::Ok;
}

// Relies on moveOutput appending to the end of wire_ and returning how many bytes it added.
void SimulatedBridge::moveUnitOutputLocked(std::size_t max) {
    // Kept as an index because appending to a deque invalidates its iterators.
    const std::size_t from = wire_.size();
    const std::size_t n = unit_->moveOutput(wire_, max);
    // The loss hits the oldest of the new bytes: with 10 on the wire, 6 arriving and 4 to drop,
    // positions 10 to 13 are erased and 2 new bytes remain. With 9 to drop, all 6 go and 3 stay
    // owed.
    const std::size_t dropped = std::min(dropBytes_, n);
    dropBytes_ -= dropped;
    const auto start = wire_.begin() + static_cast<std::ptrdiff_t>(from);
    wire_.erase(start, start + static_cast<std::ptrdiff_t>(dropped));
}

void SimulatedBridge::pumpLocked() {
    // Only as much as the outstanding reads can take leaves the unit: one move, so a unit that produces while it is
    // emptied cannot keep the bridge busy, and a host that does not read leaves the bytes in the unit's bounded FIFO.
    std::size_t room = 0;
    for (const std::uint64_t token : outstanding_) {
        room += slots_.at(token).size;
    }
    // Two reads of 512 bytes with 100 on the wire leave room for 924 more. Without this test the
    // unsigned subtraction would wrap when the wire already holds more than the reads can take.
    if (room > wire_.size()) {
        moveUnitOutputLocked(room - wire_.size());
    }
    // Tested after the move, so held reads still draw bytes onto the wire, where bytesOnWire shows
    // them.
    if (readsHeld_) {
        return;
    }
    // End outstanding reads in the order they were queued.
    const auto now = std::chrono::steady_clock::now();
    const auto timeoutIt = pipeTimeouts_.find(kReadPipe);
    const std::uint32_t timeoutMs = timeoutIt == pipeTimeouts_.end() ? 0 : timeoutIt->second;
    // Stops at the first read that cannot end. The reads share one time-out and are queued in
    // start order, so none behind it can have run out sooner.
    while (!outstanding_.empty()) {
        ReadSlot& slot = slots_.at(outstanding_.front());
        if (emptyEnds_ > 0) {
            --emptyEnds_;
            endReadLocked(slot, DriverStatus::Ok, 0);
        } else if (timeoutEnds_ > 0) {
            --timeoutEnds_;
            endReadLocked(slot, DriverStatus::Timeout, 0);
        } else if (!wire_.empty()) {
            // A read takes what there is and does not wait to be filled: 700 bytes on the wire
            // give 512 to a first read of that size and 188 to the next.
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(slot.size, wire_.size()));
            std::copy_n(wire_.begin(), n, slot.buffer);
            wire_.erase(wire_.begin(), wire_.begin() + n);
            endReadLocked(slot, DriverStatus::Ok, n);
        } else if (timeoutMs != 0 && now - slot.startedAt >= std::chrono::milliseconds(timeoutMs)) {
            endReadLocked(slot, DriverStatus::Timeout, 0);
        } else {
            break;
        }
        outstanding_.pop_front();
    }
}

// Records the result for pollRead to report; taking the token off outstanding_ is left to the
// caller.
void SimulatedBridge::endReadLocked(ReadSlot& slot, DriverStatus status, std::uint32_t length) {
    slot.state = ReadState::Ended;
    slot.status = status;
    slot.length = length;
    if (slot.transferred != nullptr) {
        *slot.transferred = length;
    }
}

void SimulatedBridge::dropReadsLocked() {
    // Nothing is written into the caller's buffers any more.
    slots_.clear();
    // Cleared together with the slots, because pumpLocked looks up each queued token with at(),
    // which throws when the slot is missing.
    outstanding_.clear();
}

} // namespace ostrel::platform
