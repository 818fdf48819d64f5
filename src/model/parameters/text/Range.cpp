/*
 * Reads a range from text split at its first slash and writes it back in the same form with both
 * ends in exponential notation.
 */
#include "model/parameters/text/Range.h"

#include <utility>

#include "core/NumberText.h"
#include "model/parameters/DoubleToExponential.h"

namespace ostrel {

Range::Range(ProjectSpec spec) : spec(std::move(spec)) {}

// The lower end must come first and differ from the upper: "-1/1" is accepted, "5/5" is not. A
// refused text also replaces the range held before.
ParameterCheckResult Range::setAndCheck(const std::string& text) {
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        const auto a = number_text::toDouble(text.substr(0, slash));
        const auto b = number_text::toDouble(text.substr(slash + 1));
        // A NaN end passes: it is neither below nor above the other.
        if (a && b && !(*a >= *b)) {
            min = *a;
            max = *b;
            return {"", true};
        }
    }
    min = 0.0;
    max = 1.0;
    return {"Invalid range format", false};
}

std::string Range::getString() const {
    return doubleToExponential(min) + "/" + doubleToExponential(max);
}

} // namespace ostrel
