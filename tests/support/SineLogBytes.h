#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "model/files/log/OslogFormat.h"

namespace ostrel_test {

// A signal log's file of `signals` signals ("s0", "s1", ...) and `records` records a millisecond apart, signal s a
// sine of its own speed: 8 + 8 * signals bytes a record, as the studio records them.
inline std::string sineLogBytes(std::size_t signals, std::size_t records) {
    std::vector<std::string> names;
    for (std::size_t s = 0; s < signals; ++s) {
        names.push_back("s" + std::to_string(s));
    }
    std::vector<char> bytes = ostrel::oslog::encodeHeader(names);
    bytes.reserve(bytes.size() + records * (8 + 8 * signals));
    std::vector<double> values(signals);
    for (std::size_t r = 0; r < records; ++r) {
        const double x = static_cast<double>(r);
        for (std::size_t s = 0; s < signals; ++s) {
            values[s] = std::sin(1e-3 * x * static_cast<double>(s + 1));
        }
        ostrel::oslog::appendRecord(bytes, 1e-3 * x, values);
    }
    return std::string(bytes.begin(), bytes.end());
}

} // namespace ostrel_test
