#pragma once

#include <string>

// Which fields take a typed number, and what a typed text must be before the field's parameter sees it. The
// parameters read files leniently (the leading number of a text, as the files were always read); a text typed by
// the user must be wholly a number, so that "2,5" or "2.5x" is refused instead of stored as 2 or 2.5.
namespace typed_number_fields {

enum class Field {
    // Names, choices and switches: every text goes to the parameter.
    NotANumber,
    // A number of the parameter's quantity; its range is the parameter's.
    Decimal,
    // A whole number from 0 to the largest int.
    Whole,
    // A number of seconds greater than zero, and no longer than a plot holds (plot_history::kMaxTimeSpan).
    TimeSpan,
    // Two numbers as "min/max".
    Range,
};

// By the parameter type's name, compared exactly.
Field fieldOf(const std::string& parameterType);

// Why the typed text cannot go to a field of that kind, for the user; empty when it can.
std::string refusal(Field field, const std::string& text);

} // namespace typed_number_fields
