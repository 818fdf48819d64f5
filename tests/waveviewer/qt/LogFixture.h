#pragma once

// Logs for the wave viewer's toolkit tests. Include before any Qt header: Qt defines `signals` as a keyword, and the
// log's member of that name cannot be spelt after it.

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "model/resources/Log.h"

namespace waveviewer_test {

// A log of `count` signals on one time column of `samples` samples `period` apart, starting at `firstTime`; signal s
// holds s + sin(0.01 i).
inline std::unique_ptr<Log> makeLog(std::size_t count, std::size_t samples, double period, double firstTime = 0.0) {
    std::vector<double> times(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        times[i] = firstTime + static_cast<double>(i) * period;
    }
    const LogColumn timeColumn(std::move(times));
    auto log = std::make_unique<Log>();
    for (std::size_t s = 0; s < count; ++s) {
        std::vector<double> values(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            values[i] = std::sin(0.01 * static_cast<double>(i)) + static_cast<double>(s);
        }
        log->signals.push_back({"signal" + std::to_string(s), "V", timeColumn, LogColumn(std::move(values))});
    }
    log->updateTiming();
    return log;
}

inline std::size_t signalCount(const Log& log) {
    return log.signals.size();
}

inline LogSignal& signalOf(Log& log, std::size_t index) {
    return log.signals.at(index);
}

} // namespace waveviewer_test
