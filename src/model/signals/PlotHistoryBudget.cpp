/*
 * Applies the plot's span limit, either by clamping a span or by wording its refusal.
 */
#include "model/signals/PlotHistoryBudget.h"

#include <string>

#include "core/NumberText.h"

namespace ostrel::plot_history {

// A NaN fails the comparison and so becomes the maximum; negative spans pass unchanged.
double heldTimeSpan(double seconds) {
    return seconds <= kMaxTimeSpan ? seconds : kMaxTimeSpan;
}

std::string maxTimeSpanText() {
    return number_text::general(kMaxTimeSpan, 6) + " s";
}

std::string timeSpanRefusal(double seconds) {
    // A NaN fails this too and is refused.
    if (seconds <= kMaxTimeSpan) {
        return {};
    }
    return "The time span must be at most " + maxTimeSpanText() + ", the longest a plot holds.";
}

} // namespace ostrel::plot_history
