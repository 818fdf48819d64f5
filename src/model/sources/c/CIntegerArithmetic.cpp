/*
 * Computes C's operators on 64-bit values that carry a signedness flag, with the operator given as
 * text. The bits stay in an unsigned word, so sums, products and negations wrap modulo 2^64
 * instead of overflowing; ordering and division view them as signed when neither operand is
 * unsigned. Nothing is kept between calls, and a zero divisor is told in the outcome.
 */
#include "model/sources/c/CIntegerArithmetic.h"

namespace ostrel::c_source {

namespace {

IntegerValue truth(bool value) {
    return {value ? 1u : 0u, false};
}

// Shifts as the preprocessor does: a negative count shifts the other way, and a count of 64 or more leaves nothing
// but the sign of a negative signed value.
IntegerValue shift(IntegerValue value, IntegerValue count, bool left) {
    uint64_t distance = count.bits;
    if (count.isNegative()) {
        left = !left;
        // Two's complement negation gives the magnitude: a count of -3 becomes 3. The smallest
        // value becomes 2^63, which the next test catches.
        distance = ~count.bits + 1;
    }
    const bool fillWithOnes = !left && value.isNegative();
    // C++ leaves a shift of a 64-bit word by 64 or more undefined, so it must not reach the
    // operators below.
    if (distance >= 64) {
        value.bits = fillWithOnes ? ~uint64_t{0} : 0;
    } else if (left) {
        value.bits <<= distance;
    } else {
        // Complementing before and after brings in ones from the top: for -8 >> 1, ~(-8) is 7, 7
        // >> 1 is 3, and ~3 is -4.
        value.bits = fillWithOnes ? ~(~value.bits >> distance) : value.bits >> distance;
    }
    return value;
}

bool isLess(IntegerValue a, IntegerValue b, bool isUnsigned) {
    return isUnsigned ? a.bits < b.bits : static_cast<int64_t>(a.bits) < static_cast<int64_t>(b.bits);
}

} // namespace

IntegerValue unaryOperation(std::string_view op, IntegerValue operand) {
    if (op == "-") {
        operand.bits = ~operand.bits + 1;
    } else if (op == "~") {
        operand.bits = ~operand.bits;
    } else if (op == "!") {
        operand = truth(operand.isZero());
    }
    return operand;
}

BinaryOutcome binaryOperation(std::string_view op, IntegerValue a, IntegerValue b) {
    if (op == "&&" || op == "||") {
        return {truth(op == "&&" ? !a.isZero() && !b.isZero() : !a.isZero() || !b.isZero())};
    }
    if (op == "<<" || op == ">>") {
        return {shift(a, b, op == "<<")};
    }
    // One unsigned operand makes both unsigned: -1 < 1u compares 2^64 - 1 with 1 and gives 0.
    // Shifts have returned before this, since their result keeps the left operand's type.
    const bool isUnsigned = a.isUnsigned || b.isUnsigned;
    if (op == "==" || op == "!=") {
        return {truth((a.bits == b.bits) == (op == "=="))};
    }
    if (op == "<" || op == ">=") {
        return {truth(isLess(a, b, isUnsigned) == (op == "<"))};
    }
    if (op == ">" || op == "<=") {
        // a > b is b < a, and <= is its negation: 3 <= 3 finds 3 < 3 false, which equals the false
        // of op == ">", so the result is 1.
        return {truth(isLess(b, a, isUnsigned) == (op == ">"))};
    }
    IntegerValue result{0, isUnsigned};
    if (op == "+") {
        result.bits = a.bits + b.bits;
    } else if (op == "-") {
        result.bits = a.bits - b.bits;
    } else if (op == "*") {
        result.bits = a.bits * b.bits;
    } else if (op == "&") {
        result.bits = a.bits & b.bits;
    } else if (op == "^") {
        result.bits = a.bits ^ b.bits;
    } else if (op == "|") {
        result.bits = a.bits | b.bits;
    } else if (b.isZero()) { // "/" and "%"
        return {result, true};
    } else if (isUnsigned) {
        result.bits = op == "/" ? a.bits / b.bits : a.bits % b.bits;
    } else if (b.bits == ~uint64_t{0}) { // by -1, which overflows for the smallest value: wraps as C's does
        result.bits = op == "/" ? ~a.bits + 1 : 0;
    } else {
        const auto x = static_cast<int64_t>(a.bits);
        const auto y = static_cast<int64_t>(b.bits);
        // C++ division truncates toward zero, as C's does: -7 / 2 is -3 and -7 % 2 is -1.
        result.bits = static_cast<uint64_t>(op == "/" ? x / y : x % y);
    }
    return {result};
}

} // namespace ostrel::c_source
