#pragma once

#include "device/signals/TimedSignalSample.h"
#include "device/transport/Spinlock.h"
#include "model/signals/SignalBuffers.h"

#include <cstdint>
#include <memory>
#include <string>

// One scope capture: a fixed span of time of several signals, stored sample by sample into memory reserved when the
// capture is configured. The unit's parse thread appends; the finished (or stopped) buffer is moved out once.
//
// Every operation takes the capture's own lock, so a capture may be configured, read or moved out from another
// thread while the parse thread appends. Configuring reserves the memory before taking the lock.
class MultiSignalBufferController {
public:
    // The most memory one capture may reserve: times plus one vector per signal, 8 bytes a sample each.
    static constexpr std::uint64_t kMemoryBudget = std::uint64_t{1} << 30;
    // Decimation exponents above this give no meaningful rate.
    static constexpr std::uint32_t kMaxDecimation = 30;
    // The unit streams 15 registers a sample, the last of them its time counter: a capture of more signals would
    // get samples of another size than it waits for, and never end.
    static constexpr std::size_t kMaxSignals = 14;

    enum class SampleResult {
        // The sample was appended.
        Stored,
        // The sample does not belong to this capture (another read list, or no capture to fill).
        Ignored,
        // The sample ended the capture and was not stored: the caller stops the scope now.
        Completed,
        // The capture had already ended.
        AlreadyComplete,
    };

    // Why a capture of these settings cannot be taken, for the user; empty when it can.
    static std::string checkConfiguration(const MultiSignalBufferConfiguration& configuration);
    // Bytes a capture of these settings reserves.
    static std::uint64_t reservedBytes(std::uint64_t maxSamples, std::size_t signalCount);

    // An empty capture: nothing to fill until configured.
    MultiSignalBufferController();

    // Replaces the capture by a new, empty one of these settings (the sample rate is computed from the decimation).
    // Refused, leaving the capture as it was, when checkConfiguration names a problem; the message is then returned.
    std::string configure(const MultiSignalBufferConfiguration& configuration);

    // The sample path (parse thread).
    SampleResult addSample(const TimedMultiSignalSample& sample);

    bool isComplete() const;
    std::uint64_t getMaxSamples() const;
    MultiSignalBufferConfiguration getConfiguration() const;
    std::size_t storedSamples() const;
    // (last stored time - first stored time) / duration; 0 with nothing stored.
    double progress() const;
    // Moves the samples out; null when they were moved out already or nothing was configured.
    std::unique_ptr<TimedMultiSignalBuffer> takeBuffer();
    // Why the capture ended before it was full, for the user; the first reason given since the capture was
    // configured is kept.
    void setEndReason(const std::string& reason);
    std::string getEndReason() const;

private:
    mutable Spinlock lock;
    std::unique_ptr<TimedMultiSignalBuffer> buffer;
    bool complete = false;
    std::uint64_t maxSamples = 0;
    MultiSignalBufferConfiguration configuration;
    std::string endReason;
};
