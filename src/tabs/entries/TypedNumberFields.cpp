/*
 * Sorts parameter type names into kinds of field and checks a typed text by the rules of its kind.
 * The kind that fieldOf gives is what refusal switches on, and an empty string from refusal means
 * the text may go on to the parameter. Neither function changes the text or keeps anything between
 * calls.
 */
#include "tabs/entries/TypedNumberFields.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <set>

#include "core/NumberText.h"
#include "model/signals/PlotHistoryBudget.h"

namespace typed_number_fields {

// The set is built on the first call and kept. The match is case-sensitive, so "voltage" ends as
// NotANumber, and refusal then lets every text through.
Field fieldOf(const std::string& parameterType) {
    static const std::set<std::string, std::less<>> decimals{
        "Voltage", "Current", "Resistance", "Capacitance", "Inductance", "TurnsRatio", "Time",   "PhaseShift",
        "Gain",    "Offset",  "DutyCycle",  "SinePeriod",  "Inertia",    "Friction",   "Torque", "Flux",
    };
    if (decimals.count(parameterType) > 0) {
        return Field::Decimal;
    }
    if (parameterType == "Integer") {
        return Field::Whole;
    }
    if (parameterType == "TimeSpan") {
        return Field::TimeSpan;
    }
    if (parameterType == "Range") {
        return Field::Range;
    }
    return Field::NotANumber;
}

std::string refusal(Field field, const std::string& text) {
    using namespace ostrel::number_text;
    switch (field) {
    case Field::NotANumber:
        return {};
    case Field::Decimal:
        return readTypedNumber(text).problem;
    case Field::Whole: {
        // The register holds what its parameter reads, from 0 to the largest int; it would store a negative as 0.
        const TypedWholeNumber whole = readTypedWholeNumber(text);
        if (!whole.value) {
            return whole.problem;
        }
        // With a 32-bit int, 2147483647 passes and 2147483648 gets the message below; the 64-bit
        // constant keeps the bound itself exact.
        constexpr std::int64_t most = std::numeric_limits<int>::max();
        return *whole.value >= 0 && *whole.value <= most
                   ? std::string()
                   : "The value must be a whole number from 0 to " + std::to_string(most) + ".";
    }
    case Field::TimeSpan: {
        const TypedNumber span = readTypedNumber(text);
        if (!span.value) {
            return span.problem;
        }
        // The negated comparison also refuses NaN, for which "<= 0.0" would be false.
        if (!(*span.value > 0.0)) {
            return "The time span must be a number of seconds greater than zero.";
        }
        return ostrel::plot_history::timeSpanRefusal(*span.value);
    }
    case Field::Range: {
        // The first slash splits the text: "0/10" gives "0" and "10", while "1/2/3" leaves "2/3"
        // for readTypedNumber to judge.
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos) {
            return "Write the range as minimum/maximum, as in 0/10.";
        }
        for (const std::string& end : {text.substr(0, slash), text.substr(slash + 1)}) {
            if (const std::string problem = readTypedNumber(end).problem; !problem.empty()) {
                return "Write the range as minimum/maximum, as in 0/10: " + problem;
            }
        }
        return {};
    }
    }
    return {};
}

} // namespace typed_number_fields
