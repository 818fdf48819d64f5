#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// A unit's selections on the device tab. Changed on a copy, then assigned back to the registered unit as a whole.
struct DeviceConfiguration {
    std::string projectName;
    std::string parameterConfiguration;
    std::string monitorName;
    std::string logSetupName;
    std::string scopeLogSetupName;
    // Index of the execution speed: 0 real time, then 1/2, 1/4, ... 1/256.
    std::uint32_t executionSpeed = 0;
    std::string logFileUrl;
    std::string logName;
    // Seconds of one scope capture.
    double scopeDuration = 1.0;
    // One scope sample every 2^scopeDecimation ticks of 100 ns.
    std::uint32_t scopeDecimation = 0;
    // Recording stops when its file reaches this many GiB; 0 means no limit. Larger values count as the most a limit
    // may be (1 PiB), so that no entry, however absurd, wraps around to a small limit or to none.
    static constexpr std::uint64_t kMaxLogSizeLimitGB = std::uint64_t{1} << 20;
    std::uint64_t logSizeLimitGB = 1;
    bool logEnabled = false;
    bool logOverwrite = false;
    bool monitorSelected = false;
    bool scopeLogSetupSelected = false;

    // The limit in bytes, clamped to kMaxLogSizeLimitGB.
    std::uint64_t logSizeLimitBytes() const { return std::min(logSizeLimitGB, kMaxLogSizeLimitGB) << 30; }

    bool operator==(const DeviceConfiguration&) const = default;
};
