#pragma once

#include "platform/Ft60xDriver.h"
#include "platform/SimulatedUnit.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::platform {

// One simulated FT60x bridge on a simulated bus, wired to its simulated unit. It keeps the bridge's side of the link
// (open handle, general-purpose outputs, pipe time-outs, outstanding reads, the bytes on the wire toward the host) and
// lets tests inject faults. The bus calls the driver operations with a handle it has already resolved to this bridge.
//
// Reads end when the bus is asked about them: the unit's output is moved onto the wire and fills the outstanding
// reads in the order they were queued. The wire holds no more than the outstanding reads can take; the rest waits in
// the unit's bounded FIFO, so a host that does not read costs a bounded amount of memory. An outstanding read with
// nothing to deliver ends with a time-out once the read pipe's time-out has passed (none while it is 0).
class SimulatedBridge {
public:
    SimulatedBridge(std::string serialNumber, std::unique_ptr<SimulatedUnit> unit);

    SimulatedBridge(const SimulatedBridge&) = delete;
    SimulatedBridge& operator=(const SimulatedBridge&) = delete;

    const std::string& serialNumber() const { return serialNumber_; }
    SimulatedUnit& unit() { return *unit_; }

    // --- fault injection -------------------------------------------------------------------------------------
    void failNextOpens(int count, DriverStatus status = DriverStatus::DeviceNotFound);
    void failNextGpioConfigs(int count);
    void failNextReadStarts(int count, DriverStatus status = DriverStatus::IoError);
    void failNextWrites(int count, DriverStatus status = DriverStatus::IoError);
    // The next write accepts only this many bytes and reports the status.
    void shortenNextWrite(std::uint32_t accepted, DriverStatus status = DriverStatus::Ok);
    void failNextAborts(int count);
    void failNextFlushes(int count);
    // The next reads to end do so with no bytes (status Ok), or with the pipe's time-out.
    void endNextReadsEmpty(int count);
    void endNextReadsByTimeout(int count);
    // While held, no outstanding read ends (not even by its time-out): what the unit sends waits on the wire until
    // the reads are released, so a test can look at the host between the unit's answer and its arrival.
    void holdReads(bool held);
    // Bytes put on the wire toward the host after what the unit has sent so far.
    void injectGarbage(const std::vector<std::uint8_t>& bytes);
    // The next count bytes the unit sends are lost.
    void dropNextBytes(std::size_t count);

    // --- observation -----------------------------------------------------------------------------------------
    bool isOpen() const;
    bool isPlugged() const;
    // Every byte the bridge accepted from the host, in order.
    std::vector<std::uint8_t> hostBytes() const;
    // Levels of general-purpose output 0 in the order they were set.
    std::vector<bool> bootLineHistory() const;
    std::uint32_t pipeTimeout(std::uint8_t pipe) const;
    int abortCount() const;
    int flushCount() const;
    // Calls of writeToPipe on this bridge, refused ones included (a host that keeps retrying a dead link shows here).
    std::uint64_t writeAttempts() const;
    std::size_t outstandingReads() const;
    // Bytes that left the unit and wait for a read.
    std::size_t bytesOnWire() const;

    // --- the bus's side --------------------------------------------------------------------------------------
    void setPlugged(bool plugged);
    DriverStatus open(BridgeHandle handle);
    DriverStatus close(BridgeHandle handle);
    DriverStatus configureGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t direction);
    DriverStatus setGpio(BridgeHandle handle, std::uint32_t mask, std::uint32_t levels);
    DriverStatus setPipeTimeout(BridgeHandle handle, std::uint8_t pipe, std::uint32_t timeoutMs);
    DriverStatus prepareOverlapped(BridgeHandle handle, OverlappedRead& record);
    DriverStatus startRead(BridgeHandle handle, std::uint8_t pipe, std::uint8_t* buffer, std::uint32_t size,
                           std::uint32_t* transferred, OverlappedRead& record);
    DriverStatus pollRead(BridgeHandle handle, OverlappedRead& record, std::uint32_t& transferred, bool wait);
    DriverStatus writeToPipe(BridgeHandle handle, std::uint8_t pipe, const std::uint8_t* data, std::uint32_t size,
                             std::uint32_t& written);
    DriverStatus abortPipe(BridgeHandle handle, std::uint8_t pipe);
    DriverStatus flushPipe(BridgeHandle handle, std::uint8_t pipe);

private:
    enum class ReadState { Idle, Outstanding, Ended };
    struct ReadSlot {
        ReadState state = ReadState::Idle;
        std::uint8_t* buffer = nullptr;
        std::uint32_t size = 0;
        std::uint32_t* transferred = nullptr;
        DriverStatus status = DriverStatus::Ok;
        std::uint32_t length = 0;
        std::chrono::steady_clock::time_point startedAt;
    };

    DriverStatus checkHandleLocked(BridgeHandle handle) const;
    void pumpLocked();
    // Moves up to max bytes of the unit's output onto the wire, losing those a test asked to drop.
    void moveUnitOutputLocked(std::size_t max);
    void endReadLocked(ReadSlot& slot, DriverStatus status, std::uint32_t length);
    void dropReadsLocked();

    const std::string serialNumber_;
    std::unique_ptr<SimulatedUnit> unit_;

    mutable std::mutex mutex_;
    bool plugged_ = true;
    BridgeHandle handle_ = BridgeHandle::Null;
    std::uint32_t gpioDirection_ = 0;
    std::uint32_t gpioLevels_ = 0;
    std::vector<bool> bootLineHistory_;
    std::map<std::uint8_t, std::uint32_t> pipeTimeouts_;
    std::map<std::uint64_t, ReadSlot> slots_;
    std::deque<std::uint64_t> outstanding_;
    std::uint64_t nextToken_ = 1;
    std::deque<std::uint8_t> wire_;
    std::vector<std::uint8_t> hostBytes_;
    int abortCount_ = 0;
    int flushCount_ = 0;
    std::uint64_t writeAttempts_ = 0;

    int failOpens_ = 0;
    DriverStatus failOpenStatus_ = DriverStatus::DeviceNotFound;
    int failGpioConfigs_ = 0;
    int failReadStarts_ = 0;
    DriverStatus failReadStartStatus_ = DriverStatus::IoError;
    int failWrites_ = 0;
    DriverStatus failWriteStatus_ = DriverStatus::IoError;
    bool shortWrite_ = false;
    std::uint32_t shortWriteAccepted_ = 0;
    DriverStatus shortWriteStatus_ = DriverStatus::Ok;
    int failAborts_ = 0;
    int failFlushes_ = 0;
    int emptyEnds_ = 0;
    int timeoutEnds_ = 0;
    std::size_t dropBytes_ = 0;
    bool readsHeld_ = false;
};

} // namespace ostrel::platform
