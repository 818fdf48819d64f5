/*
 * Judges names by their bytes and record times by their order, which lets a read notice a header
 * that is out of step with its records.
 */
#include "model/files/log/OslogChecks.h"

#include <algorithm>
#include <cmath>

#include "core/PathSegmentName.h"

namespace ostrel::oslog {

bool isSignalName(std::string_view bytes) {
    const bool asciiControl = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text would be negative and count as
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !bytes.empty() && !asciiControl && isValidUtf8(bytes);
}

std::size_t nameAtStart(std::string_view bytes) {
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos || !isSignalName(bytes.substr(0, end))) {
        return 0;
    }
    return end;
}

bool timesHoldUp(const LogColumn& times) {
    for (std::size_t i = 0; i < times.size(); ++i) {
        // A NaN compares false and would slip through the order test, so finiteness is tested
        // first. Equal times pass.
        if (!std::isfinite(times[i]) || (i > 0 && times[i] < times[i - 1])) {
            return false;
        }
    }
    return true;
}

std::string signalCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " signal" : " signals");
}

} // namespace ostrel::oslog
