/*
 * Judges raw log bytes and sample times, and words a signal count. A name is walked one UTF-8
 * sequence at a time: the lead byte gives the length, and the whole sequence is checked before the
 * walk steps over it. The functions share no state.
 */
#include "model/files/OslogChecks.h"

#include <cmath>

namespace ostrel::oslog {

namespace {

// The bytes a UTF-8 sequence led by `lead` takes; 0 for a byte that cannot lead one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only lead overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence at `at` is well formed: no overlong form, no surrogate, nothing above U+10FFFF.
bool isWellFormed(std::string_view bytes, std::size_t at, std::size_t length) {
    // Tested first, so that the reads below stay inside the bytes.
    if (at + length > bytes.size()) {
        return false;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return false;
        }
    }
    if (length == 3) {
        // E0 80 80 would be an overlong zero, and ED A0 80 the surrogate U+D800.
        return !(byte(0) == 0xE0 && byte(1) < 0xA0) && !(byte(0) == 0xED && byte(1) >= 0xA0);
    }
    if (length == 4) {
        return !(byte(0) == 0xF0 && byte(1) < 0x90) && !(byte(0) == 0xF4 && byte(1) >= 0x90);
    }
    return true;
}

} // namespace

bool isSignalName(std::string_view bytes) {
    if (bytes.empty()) {
        return false;
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x20 || lead == 0x7F) {
            return false;
        }
        const std::size_t length = sequenceLength(lead);
        if (length == 0 || !isWellFormed(bytes, at, length)) {
            return false;
        }
        at += length;
    }
    return true;
}

std::size_t nameAtStart(std::string_view bytes) {
    const std::size_t end = bytes.find('\0');
    // An empty name is refused too, so 0 means no name and any other result is the name's length.
    if (end == std::string_view::npos || !isSignalName(bytes.substr(0, end))) {
        return 0;
    }
    return end;
}

bool timesHoldUp(const double* times, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Equal neighbours pass: 0, 1, 1 holds up, 0, 2, 1 does not. NaN needs the finite test,
        // since an ordering comparison with it is false.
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
