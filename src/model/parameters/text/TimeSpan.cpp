/*
 * Parses a time span from text and gives it back in exponential notation.
 */
#include "model/parameters/text/TimeSpan.h"

#include <utility>

#include "core/NumberText.h"
#include "model/parameters/DoubleToExponential.h"

namespace ostrel {

TimeSpan::TimeSpan(ProjectSpec spec) : spec(std::move(spec)) {}

// Text that is no number leaves the previous value in place; zero and negative numbers pass, as no
// range is checked.
ParameterCheckResult TimeSpan::setAndCheck(const std::string& text) {
    const auto x = number_text::toDouble(text);
    if (!x) {
        return {"Format error", false};
    }
    value = *x;
    return {"", true};
}

std::string TimeSpan::getString() const {
    return doubleToExponential(value);
}

} // namespace ostrel
