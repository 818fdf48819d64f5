#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A signal of a log whose wave cannot be made, and why, as the log's tab tells it on its page.
struct RefusedSignal {
    std::string name;
    std::string reason;
};

// What the page says of the refused signals: one sentence per reason, in the order the reasons first come, naming
// the signals it refuses ("The signal "a" cannot be shown. <reason>", "The signals "a", "b" and "c" cannot be shown.
// <reason>"), one per line. Beyond kNamedSignals names a sentence counts the rest ("… and 12 more"). Empty when no
// signal was refused.
std::string describeRefusals(const std::vector<RefusedSignal>& refused);
inline constexpr std::size_t kNamedSignals = 5;
