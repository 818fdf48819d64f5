#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Numbers as the studio reads and writes them in files, registers, entry fields and on screen: always with a point
// as the decimal separator, whatever locale the toolkit has set for the process from the user's environment (the C
// library's conversions follow that locale and would read "2.5" as 2 where the decimal separator is a comma).
namespace ostrel::number_text {

// strtod in the C locale: leading white space skipped, the longest numeric prefix read, `end` set past it (to
// `text` when there is none), errno set to ERANGE on overflow and underflow.
double cStrtod(const char* text, char** end);

// The rules of std::stod and std::stoi (leading white space skipped, the longest numeric prefix used, trailing
// characters ignored), with a failure reported as an empty result instead of an exception.
// Empty when there is no number or the result overflows or underflows a double.
std::optional<double> toDouble(const std::string& text);
// Empty when there are no digits or the number lies outside the range of int.
std::optional<int> toInt(const std::string& text);

// A number the user typed, read strictly: the whole text, white space around it aside, must be one decimal number
// written with a point: an optional sign, digits with at most one point, an optional exponent ("2.5", "-.5",
// "4e-3"). A unit or anything else after the number, a decimal comma, digit grouping, "inf", "nan" and hexadecimal
// are refused, and so is a number beyond the range of a double. Files are not read this way (see toDouble).
struct TypedNumber {
    std::optional<double> value;
    // Why the text was refused, written for the user; empty when it was taken.
    std::string problem;
};
TypedNumber readTypedNumber(const std::string& text);

// The same for a whole number: an optional sign and digits only, within the range of a 64-bit integer.
struct TypedWholeNumber {
    std::optional<std::int64_t> value;
    std::string problem;
};
TypedWholeNumber readTypedWholeNumber(const std::string& text);

// printf's "%.<decimals>f" in the C locale ("inf", "-inf", "nan" for those values).
std::string fixed(double x, int decimals);
// printf's "%.<precision>g" in the C locale.
std::string general(double x, int precision);
// The fewest digits that read back as exactly `x` ("0.049", not "0.049000000000000002"); two numbers that differ
// never read alike. In the C locale; "inf", "-inf", "nan" for those values.
std::string shortest(double x);

} // namespace ostrel::number_text
