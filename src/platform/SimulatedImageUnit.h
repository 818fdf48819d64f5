#pragma once

#include "platform/DeviceImage.h"
#include "platform/SimulatedUnit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::platform {

// A simulated unit that behaves as the studio expects of the real one. It boots from a device image streamed through
// the boot line and the write pipe (line low for at least 100 ms, then high; from 100 ms later every image byte as
// four equal bytes; then low again), and takes only images that decode as valid device images. It reports the
// outcome as a read-back of address 0 (kBootAccepted or kBootRefused); a refused image leaves it unbooted. Until it
// is booted it ignores the host's frames.
//
// Booted, it runs while "GLB_CTRL" holds 1 (3 resets its time counter), slows its clock by the divisor in the low
// byte of "TIMING_CTRL" plus one, and while "READ_BACK_CFG" holds a start word it streams one sample frame of the
// programmed read-list addresses every 2^decimation x 100 ns of its time. Each signal's value comes from its rule in
// the image at the sample's time, so tests can compute every value exactly.
//
// Its time either follows the wall clock (the studio's units) or moves only when advance is called (tests). In real
// time a unit sends at most one frame per microsecond of wall time (and kMaxFramesPerAdvance per step) and drops the
// older samples beyond that; its time counter shows the gap.
class SimulatedImageUnit : public SimulatedUnit {
public:
    enum class Clock { RealTime, Stepped };
    enum class BootState { Off, Receiving, Booted, Refused };

    // The base sample period, 100 ns, in time-counter ticks of 10 ns.
    static constexpr std::uint64_t kTicksPerSample = 10;
    static constexpr std::uint64_t kNanosecondsPerTick = 10;
    static constexpr std::size_t kMaxFramesPerAdvance = 4096;
    static constexpr std::uint64_t kRealTimeNanosecondsPerFrame = 1000;

    using WallClock = std::function<std::chrono::steady_clock::time_point()>;

    explicit SimulatedImageUnit(std::string serialNumber, Clock clock = Clock::RealTime);

    // The wall clock the unit reads for its boot-line timing and, in real time, for its running; the steady clock
    // unless a test sets one it moves by hand. Set it before the unit is used.
    void setWallClock(WallClock wallClock);

    // Moves the unit's wall clock on (stepped units; a real-time unit follows the wall clock by itself).
    void advance(std::chrono::nanoseconds wallTime);
    // The least time the boot line must stay low before it rises, and the least time from the rise to the first
    // image byte.
    void setBootTiming(std::chrono::milliseconds minimumLow, std::chrono::milliseconds settle);

    BootState bootState() const;
    bool booted() const { return bootState() == BootState::Booted; }
    bool running() const;
    bool streaming() const;
    // Why the last image was refused.
    std::string bootError() const;
    // The time counter in 10 ns ticks.
    std::uint64_t ticks() const;
    std::optional<DeviceImage> image() const;
    // Sample period of the streaming read list in ticks (0 when not streaming).
    std::uint64_t samplePeriod() const;
    std::vector<std::uint32_t> readListAddresses() const;
    // Sample frames the unit has put out so far (not those its full FIFO dropped), for a host that wants to know when
    // it has them all.
    std::uint64_t samplesSent() const;

protected:
    bool takeHostBytes(const std::uint8_t* data, std::size_t size) override;
    void registerWritten(const Register& reg) override;
    void bootLineChanged(bool high) override;
    void produce() override;

private:
    using SteadyClock = std::chrono::steady_clock;

    void advanceLocked(std::uint64_t wallNanoseconds);
    void catchUpLocked();
    void finishBootLocked();
    void startStreamingLocked(std::uint32_t word);
    void emitSampleLocked(std::uint64_t tick);
    std::uint32_t controlRegisterLocked(ControlRole role) const;

    const Clock clock_;
    WallClock wallClock_;
    std::chrono::milliseconds minimumLow_{100};
    std::chrono::milliseconds settle_{100};
    SteadyClock::time_point lowSince_;
    SteadyClock::time_point risingAt_;
    SteadyClock::time_point lastWall_;

    BootState state_ = BootState::Off;
    std::string bootError_;
    std::string receiveFault_;
    std::vector<std::uint8_t> imageBytes_;
    std::uint8_t word_[4] = {0, 0, 0, 0};
    std::size_t wordFill_ = 0;
    std::optional<std::size_t> declaredLength_;
    std::optional<DeviceImage> image_;

    bool running_ = false;
    bool streaming_ = false;
    std::uint64_t ticks_ = 0;
    std::uint64_t wallRemainder_ = 0;
    std::uint64_t period_ = 0;
    std::uint64_t nextSampleTick_ = 0;
    std::uint8_t listId_ = 0;
    std::vector<std::uint32_t> slotAddresses_;
    std::vector<const ImageSignal*> slotSignals_;
    std::vector<std::uint32_t> values_;
    std::uint64_t samplesSent_ = 0;
};

} // namespace ostrel::platform
