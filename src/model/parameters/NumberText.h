#pragma once

#include <optional>
#include <string>

// Number conversions shared by the parameters that take typed text. They follow the rules of std::stod and std::stoi
// (leading white space skipped, the longest numeric prefix used, trailing characters ignored) but report a failure
// as an empty result instead of an exception, and always read a point as the decimal separator, whatever locale the
// user interface has set for the process.
namespace ostrel::number_text {

// Empty when there is no number or the result overflows or underflows a double.
std::optional<double> toDouble(const std::string& text);

// Empty when there are no digits or the number lies outside the range of int.
std::optional<int> toInt(const std::string& text);

// A double in fixed notation with the given number of decimals ("inf" for infinity).
std::string fixed(double x, int decimals);

} // namespace ostrel::number_text
