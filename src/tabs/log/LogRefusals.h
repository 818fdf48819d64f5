#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A signal of a log whose wave cannot be made, and why, as the log's tab tells it on its page.
struct RefusedSignal {
    std::string name;
    std::string reason;
};

// What the page and the message say of the refused signals: one line per reason, in the order the reasons first
// come, naming the signals it refuses ("The signal "a" cannot be shown. <reason>", "The signals "a", "b" and "c"
// cannot be shown, each for the same reason: <reason>"). A reason is a sentence of one signal, which it calls "it"
// ("Its sample times do not increase."), so several are named as each having it, the reason going on after the colon.
// Beyond kNamedSignals names a line counts the rest ("… and 12 more"). Empty when no signal was refused.
std::string describeRefusals(const std::vector<RefusedSignal>& refused);
inline constexpr std::size_t kNamedSignals = 5;
// The title of the one message that tells them.
inline constexpr const char* kRefusedSignalsTitle = "Signal log";
