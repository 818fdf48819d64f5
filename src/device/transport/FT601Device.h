#pragma once

#include "device/transport/BootableDuplexStreamDevice.h"
#include "device/transport/Spinlock.h"
#include "platform/Ft60xDriver.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The link to one unit through its FT601 USB 3 bridge: a duplex byte stream plus the unit's boot line (output 0 of
// the bridge). Six 256 KiB reads stay outstanding on the read pipe and are harvested in the order they were queued;
// a read waits for the current one to end.
// Every driver call but that wait is made under the object's own lock, so the write, read and owning threads can
// share it; writes go on while a read waits.
class FT601Device : public BootableDuplexStreamDevice {
public:
    static constexpr int kSlotCount = 6;
    static constexpr std::uint32_t kSlotSize = 0x40000;
    static constexpr std::size_t kReadBufferSize = 0x40004;
    // Attempts to queue a slot's read again before it is left for its next turn, and turns before the link is
    // reported broken.
    static constexpr int kRearmAttempts = 3;
    static constexpr int kRearmTurns = 3;
    // Writes in a row that may take nothing (each logged) before the link is reported broken; a bridge that is gone
    // breaks it at the first write.
    static constexpr int kFailedWritesBeforeBroken = 8;

    // Opens the bridge with that serial number and prepares it; never fails outward (a bridge that cannot be opened
    // gives a silent object). The mutex is the driver-wide one that enumeration takes; it is kept, not taken here.
    FT601Device(const std::string& serialNumber, std::mutex& d3xxMutex,
                ostrel::platform::Ft60xDriver& driver = ostrel::platform::defaultFt60xDriver());
    ~FT601Device() override;

    FT601Device(const FT601Device&) = delete;
    FT601Device& operator=(const FT601Device&) = delete;

    void startBoot() override;
    void endBoot() override;
    void close() override;
    // Once the link is broken a write takes nothing and logs nothing.
    unsigned long write(std::vector<std::uint8_t> bytes) override;
    StreamReadBuffer& read() override;
    bool linkBroken() const override { return broken_.load(std::memory_order_acquire); }

    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The clock of the rate line; the steady clock unless a test sets one. Before the first read.
    void setClock(Clock clock);

    // Discards pending output on the write pipe.
    void flushWriteBuffer();

    const std::string& getSerialNumber() const { return serialNumber; }
    bool isOpen() const { return handle != ostrel::platform::BridgeHandle::Null; }
    int getCurrentSlot() const { return currentSlot; }

private:
    // One look at the current slot: its transfer into readBuffer when it has ended. False when it is still
    // outstanding, so that waiting for it is worth while.
    bool harvestLocked();
    bool armSlotLocked(int slot);
    void rearmLocked(int slot);
    void markBrokenLocked(const char* reason);
    void abortAndFlushLocked();
    void updateStatisticsLocked(std::uint64_t count);

    ostrel::platform::Ft60xDriver& driver;
    ostrel::platform::BridgeHandle handle = ostrel::platform::BridgeHandle::Null;
    std::string serialNumber;
    std::mutex& d3xxMutex;
    Spinlock lock;
    std::array<std::vector<std::uint8_t>, kSlotCount> slotBuffers;
    std::array<std::uint32_t, kSlotCount> slotLengths{};
    std::array<ostrel::platform::OverlappedRead, kSlotCount> slotOverlapped{};
    std::array<bool, kSlotCount> slotArmed{};
    std::array<int, kSlotCount> slotFailedTurns{};
    int failedWrites = 0;
    std::int32_t currentSlot = 0;
    StreamReadBuffer readBuffer;
    std::atomic<bool> broken_{false};

    std::uint64_t bytesSinceReport = 0;
    std::optional<std::uint64_t> lastReportedBytes;
    std::chrono::steady_clock::time_point lastReportTime;
    std::chrono::steady_clock::time_point lastEventTime{};
    std::int64_t maxIntervalUs = 0;
    std::uint64_t lastEventBytes = 0;
    std::uint64_t maxPrevEventBytes = 0;
    std::uint64_t maxCurrentEventBytes = 0;
    double reportPeriod = 4.0;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};
