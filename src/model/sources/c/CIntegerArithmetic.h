#pragma once

#include <string_view>

#include "model/sources/c/CConstants.h"

// The arithmetic of #if conditions: C's operators on the preprocessor's 64-bit values.
namespace ostrel::c_source {

// The value of + - ~ or ! applied to `operand`.
IntegerValue unaryOperation(std::string_view op, IntegerValue operand);

// The value of the binary operator `op` (see binaryLevel) applied to `a` and `b`, in signed arithmetic unless one of
// them is unsigned. A division by zero, / or %, is 0 and noted.
struct BinaryOutcome {
    IntegerValue value;
    bool dividedByZero = false;
};
BinaryOutcome binaryOperation(std::string_view op, IntegerValue a, IntegerValue b);

} // namespace ostrel::c_source
