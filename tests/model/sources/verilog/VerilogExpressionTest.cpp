// Constant expressions of module headers, with the results the Verilog-2005 rules give: operator precedence and
// associativity, expression bit widths and signedness, literals, $clog2 and typed parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/sources/verilog/VerilogExpression.h"
#include "model/sources/verilog/VerilogParameters.h"

using ostrel::verilog::ConstantScope;
using ostrel::verilog::Evaluation;

namespace {

// The value as an integer, or the problem prefixed by "!".
std::string outcomeOf(const Evaluation& evaluation) {
    // The "!" keeps a refusal apart from every number, so the tables can check values and problems
    // with one string comparison.
    if (!evaluation.value) {
        return "!" + evaluation.problem;
    }
    // No integer comes back when an unsigned 64-bit value passes the int64_t range:
    // 64'hFFFF_FFFF_FFFF_FFFF ends as "!too large for an integer", while the same bits written
    // with 'sh are -1.
    const std::optional<int64_t> integer = ostrel::verilog::integerOf(*evaluation.value);
    return integer ? std::to_string(*integer) : "!too large for an integer";
}

// Evaluates the text in a new scope that holds two parameters of known type: P is 4 bits unsigned
// and S is 8 bits signed. The cases rely on those types: P - 10 mixes an unsigned operand with a
// 32-bit literal, so 9 - 10 wraps to 4294967295, while S + 1 stays signed and gives -2.
std::string expressionOutcome(const std::string& text) {
    ConstantScope scope;
    ostrel::verilog::readParameterList("parameter P = 4'd9, parameter signed [7:0] S = -3", scope);
    return outcomeOf(ostrel::verilog::evaluate(text, scope));
}

} // namespace

TEST(VerilogExpression, PrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        const char* outcome;
    };
    // Many of these texts give another number when grouped wrongly: 1<<2+1 is 1<<3 = 8, not 4+1 =
    // 5; 6^3&5 is 6^1 = 7, not 5&5 = 5; and -2**2 is (-2)**2 = 4 because the sign binds tighter
    // than the power.
    const std::vector<Case> cases = {
        {"2+3*4", "14"},    {"(2+3)*4", "20"},
        {"10-4-3", "3"},    {"64/4/2", "8"},
        {"7%4*2", "6"},     {"2**3**2", "64"}, // every binary operator associates to the left
        {"-2**2", "4"},     {"2*3**2", "18"},
        {"1<<2+1", "8"},    {"1+2<<1", "6"},
        {"3>2==1", "1"},    {"1==1&0", "0"},
        {"6&3|8", "10"},    {"1|2^3", "1"},
        {"6^3&5", "7"},     {"5&&0||1", "1"},
        {"1||0&&0", "1"},   {"0?1:2?3:4", "3"},
        {"1?2:3+4", "2"},   {"1 ? 0 ? 5 : 6 : 7", "6"},
        {"!0+1", "2"},      {"- - 3", "3"},
        {"~0", "-1"},       {"-(3)", "-3"},
        {"+5", "5"},        {"((((7))))", "7"},
        {"1 < 2 < 3", "1"}, {"8 >= 8 != 0", "1"},
        {"3 <= 2", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expressionOutcome(c.text), c.outcome) << c.text;
    }
}

TEST(VerilogExpression, LiteralsWidthsAndSignedness) {
    struct Case {
        const char* text;
        const char* outcome;
    };
    // Operands are extended before the operation, and the signedness of the whole expression
    // decides how: 4'sb1111 + 8'd0 is unsigned, so the four ones are filled with zeros to 15, but
    // with 8'sd0 they are filled with the sign and stay -1. Results are then cut to the width:
    // 4'd3**3 is 27, which leaves 11 in 4 bits, and -8 >> 1 shifts the 32-bit pattern FFFFFFF8 to
    // 7FFFFFFC, or 2147483644.
    const std::vector<Case> cases = {
        // Sized, based and underscored literals.
        {"4'd8", "8"},
        {"8'hff", "255"},
        {"8'HFF", "255"},
        {"1_000", "1000"},
        {"'h10", "16"},
        {"8'b1010_1010", "170"},
        {"12'o777", "511"},
        {"16 'h 1_0", "16"},
        {"4'hFF", "15"}, // cut to its size from the left
        {"'sd3", "3"},
        {"4'sb1111", "-1"},
        {"64'hFFFF_FFFF_FFFF_FFFF", "!too large for an integer"},
        {"64'shFFFF_FFFF_FFFF_FFFF", "-1"},
        // An expression takes its widest operand's width, and is signed only when every operand is.
        {"4'd2 - 4'd3", "15"},
        {"4'sd2 - 4'sd3", "-1"},
        {"4'd2 - 3", "4294967295"},
        {"-4'd1", "15"},
        {"-4'sd1", "-1"},
        {"-1 + 4'd0", "4294967295"},
        {"-1 < 1", "1"},
        {"-1 < 4'd1", "0"}, // compared as unsigned
        {"4'sb1111 + 8'd0", "15"},
        {"4'sb1111 + 8'sd0", "-1"},
        {"$signed(4'hF)", "-1"},
        {"$unsigned(-1)", "4294967295"},
        {"P", "9"},
        {"P - 10", "4294967295"},
        {"S", "-3"},
        {"S + 1", "-2"},
        // Shifts: the count is unsigned; >>> fills with the sign of a signed operand only.
        {"8'shF0 >>> 4", "-1"},
        {"8'hF0 >>> 4", "15"},
        {"-8 >> 1", "2147483644"},
        {"-8 >>> 1", "-4"},
        {"1 << 40", "0"},
        {"4'd1 << 3", "8"},
        {"4'd1 << 4", "0"},
        {"1 << -1", "0"},
        // Division truncates toward zero; the remainder takes the first operand's sign.
        {"7 / 2", "3"},
        {"-7 / 2", "-3"},
        {"-7 % 2", "-1"},
        {"7 % -2", "1"},
        {"-4'sd8 / -4'sd1", "-8"},
        // Powers, as the standard's table gives them for whole numbers.
        {"2**10", "1024"},
        {"2**-1", "0"},
        {"(-1)**3", "-1"},
        {"(-1)**-3", "-1"},
        {"(-1)**-2", "1"},
        {"1**-5", "1"},
        {"0**0", "1"},
        {"4'd3**2", "9"},
        {"4'd3**3", "11"},
        // Reductions give one bit.
        {"&4'hF", "1"},
        {"~&4'hF", "0"},
        {"|4'h0", "0"},
        {"~|4'h0", "1"},
        {"^3'b101", "0"},
        {"~^3'b101", "1"},
        // $clog2.
        {"$clog2(0)", "0"},
        {"$clog2(1)", "0"},
        {"$clog2(2)", "1"},
        {"$clog2(5)", "3"},
        {"$clog2(256)", "8"},
        {"$clog2(257)", "9"},
        {"$clog2(-1)", "32"},
        {"$clog2(64'hFFFF_FFFF_FFFF_FFFF)", "64"},
        {"$clog2(P) - 1", "3"},
        // An operand that the result does not need may be x.
        {"1 ? 2 : 1/0", "2"},
        {"0 && 1/0", "0"},
        {"1 || 1/0", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expressionOutcome(c.text), c.outcome) << c.text;
    }
}

TEST(VerilogExpression, WhatCannotBeEvaluatedSaysWhy) {
    // The fields are std::string here, not const char*, because the deeply nested texts are built
    // at run time and the case must own them.
    struct Case {
        std::string text;
        std::string outcome;
    };
    // The wording is part of what is checked, so changing a message in the evaluator breaks its
    // row here. Whether an operand is needed matters too: 1 && 1/0 must look at its right side and
    // fails, where 0 && 1/0 in the test above gives 0.
    const std::vector<Case> cases = {
        {"", "!there is no value"},
        {"2.5", "!real numbers are not read"},
        {"1e3 + 1", "!real numbers are not read"},
        {"4'bx01", "!4'bx01 has x or z bits"},
        {"4'dz", "!4'dz has x or z bits"},
        {"8'h?", "!8'h? has x or z bits"},
        {"99999999999", "!99999999999 does not fit in 32 bits"},
        {"2147483648", "!2147483648 does not fit in 32 bits"},
        {"'h1_0000_0000", "!'h1_0000_0000 does not fit in 32 bits"},
        {"65'd1", "!numbers wider than 64 bits are not read"},
        {"0'd1", "!a number of zero bits"},
        {"8'h", "!the number 8'h has no digits"},
        {"4'd1a", "!'a' is no digit of 4'd1a"},
        {"2'b12", "!'2' is no digit of 2'b12"},
        {"'0", "!'0 is not read"},
        {"N - 1", "!N is not a parameter of the module"},
        {"`W - 1", "!`W is not defined in this file"},
        {"$bits(P)", "!$bits is not read"},
        {"{2{1'b1}}", "!concatenations are not read"},
        {"P[3:0]", "!selects of P are not read"},
        {"f(2)", "!function calls are not read: f"},
        {"\"ab\"", "!a string is not a number"},
        {"8+", "!the expression ends too early"},
        {"(8", "!')' is missing"},
        {"1 ? 2", "!':' is missing"},
        {"8 9", "!'9' is not expected here"},
        {"2 @ 3", "!'@' is not read"},
        {"7/0", "!division by zero"},
        {"7%0", "!division by zero"},
        {"1 && 1/0", "!division by zero"},
        {"0**-1", "!zero to a negative power"},
        {"1 ~& 2", "!'~&' is not expected here"},
        {std::string(300, '(') + "1" + std::string(300, ')'), "!the expression is nested too deeply"},
        {std::string(300, '-') + "1", "!the expression is nested too deeply"},
    };
    for (const Case& c : cases) {
        // Only the first 60 characters are shown on failure, since the nested cases run to
        // hundreds of characters.
        EXPECT_EQ(expressionOutcome(c.text), c.outcome) << c.text.substr(0, 60);
    }
    // A long chain of operators is a deep tree too, and is refused the same way, without exhausting the stack.
    std::string chain = "1";
    // The operators associate to the left, so each "+1" puts the tree so far under one more node:
    // 100000 of them make a tree that deep without a single parenthesis.
    for (int i = 0; i < 100000; ++i) {
        chain += "+1";
    }
    EXPECT_EQ(expressionOutcome(chain), "!the expression is nested too deeply");
}

TEST(VerilogExpression, ParameterListsGiveTypedValues) {
    struct Case {
        std::string list;
        std::string name;
        std::string outcome;
    };
    // A value is converted to the declared type after it is evaluated: 20 in [3:0] leaves 4, and
    // 200 in a signed byte is 200 - 256 = -56. Without a declared type or range the parameter
    // keeps the type of its value, which later parameters then see: with N = 4'd8, N - 9 is
    // unsigned and wraps.
    const std::vector<Case> cases = {
        {"parameter A = 2, B = 3", "B", "3"},
        {"parameter A = 2, B = A + 1, C = B * A", "C", "6"},
        {"parameter W = 8, localparam D = W * 2", "D", "16"},
        {"parameter integer N = 4'hF + 4'h1", "N", "16"}, // evaluated at the parameter's 32 bits
        {"parameter [3:0] N = 4'hF + 4'h1", "N", "0"},
        {"parameter [7:0] N = 4'hF + 4'h1", "N", "16"},
        {"parameter [3:0] N = 20", "N", "4"},
        {"parameter [3:0] N = 1, M = N - 2", "M", "15"}, // M takes N's range too
        {"parameter signed [3:0] N = 15", "N", "-1"},
        {"parameter N = 4'd8", "N", "8"},
        {"parameter N = 4'd8, M = N - 9", "M", "4294967295"}, // N stays 4-bit unsigned
        {"parameter signed N = 4'd15", "N", "-1"},
        {"parameter int unsigned N = -1", "N", "4294967295"},
        {"parameter byte B = 200", "B", "-56"},
        {"parameter bit [1:0] T = 7", "T", "3"},
        {"parameter logic L = 2", "L", "0"},
        {"parameter longint L = 64'h7FFF_FFFF_FFFF_FFFF", "L", "9223372036854775807"},
        {"parameter W = 4, parameter [W-1:0] M = 31", "M", "15"},
        {"int W = 3", "W", "3"},
        {"W = 5", "W", "5"},
        {"parameter A = 1, localparam B = A << 3, parameter C = $clog2(B)", "C", "3"},
        {"parameter real R = 1.5", "R", "!real values are not read"},
        {"parameter realtime R = 1", "R", "!real values are not read"},
        {"parameter type T = logic", "T", "!it is a type"},
        {"parameter A = 1, parameter A = 2", "A", "!it is declared twice"},
        {"parameter A", "A", "!it has no value"},
        {"parameter A [0:1] = 1", "A", "!its declaration is not read"},
        {"parameter A = B, B = 2", "A", "!B is not a parameter of the module"},
        {"parameter [W-1:0] X = 1", "X", "!its range: W is not a parameter of the module"},
        {"parameter [1:0][3:0] X = 1", "X", "!more than one range is not read"},
        {"parameter [64:0] X = 1", "X", "!values wider than 64 bits are not read"},
        {"parameter A = 3000000000", "A", "!3000000000 does not fit in 32 bits"},
        {"parameter A = `X", "A", "!`X is not defined in this file"},
    };
    for (const Case& c : cases) {
        // The scope must be new for each case, because the lists reuse names such as A, N and W,
        // and a name already present counts as declared twice.
        ConstantScope scope;
        ostrel::verilog::readParameterList(c.list, scope);
        const auto found = scope.parameters.find(c.name);
        // A parameter that cannot be read still has an entry, which carries its problem. The
        // assertion ends the test when there is none, before the iterator is dereferenced below.
        ASSERT_NE(found, scope.parameters.end()) << c.list;
        EXPECT_EQ(outcomeOf(found->second), c.outcome) << c.list;
    }
}

namespace {

// A random expression of 32-bit signed integers, its text written with no more parentheses than Verilog's precedence
// and associativity need, and its value worked out from the tree itself (nothing when it divides by zero).
struct ExpressionTree {
    std::string text;
    // A higher number binds tighter: 12 for a unary operator, 3 to 11 for the binary ones and 0
    // for ?:. The numbers are only compared with each other, to decide where parentheses are
    // needed.
    int precedence; // of its outermost operator; 13 for a number or a parenthesised expression
    std::optional<int32_t> value;
};

// Keeps the low 32 bits and reads them as signed, so 2147483648 becomes -2147483648. Callers
// compute in 64 bits first, where a sum, difference or product of two 32-bit integers cannot
// overflow.
int32_t wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// A negative exponent gives the whole part of the fraction: 2**-1 is 0, while 1 and -1 keep a
// magnitude of 1. Zero has no such power, so nothing is returned, as for a division by zero.
std::optional<int32_t> power32(int32_t base, int32_t exponent) {
    if (exponent < 0) {
        if (base == 0) {
            return std::nullopt;
        }
        // The lowest bit tells odd from even for negative exponents as well: -3 & 1 is 1, so
        // (-1)**-3 is -1.
        return base == 1 ? 1 : base == -1 ? ((exponent & 1) != 0 ? -1 : 1) : 0;
    }
    // Unsigned arithmetic wraps modulo 2^32, where a signed overflow would be undefined. Starting
    // at 1 makes every base to the power 0 equal 1, zero included.
    uint32_t result = 1;
    uint32_t square = static_cast<uint32_t>(base);
    // Each bit of the exponent stands for one squaring of the base: for 3**5 the bits are 101, so
    // the result takes 3, skips 9 and takes 81, giving 243.
    for (uint32_t rest = static_cast<uint32_t>(exponent); rest != 0; rest >>= 1) {
        result = (rest & 1) != 0 ? result * square : result;
        square *= square;
    }
    return static_cast<int32_t>(result);
}

// Works out one operator on two signed 32-bit integers without calling the evaluator under test,
// so the two can disagree. Nothing is returned for a division by zero or zero to a negative power;
// an operator not named in a branch is taken as "|".
std::optional<int32_t> apply(const std::string& op, int32_t a, int32_t b) {
    // The shift count is unsigned, so -1 becomes 4294967295 and falls under the "32 or more" case
    // of the shifts.
    const uint32_t count = static_cast<uint32_t>(b);
    if (op == "+") {
        return wrap32(int64_t{a} + b);
    }
    if (op == "-") {
        return wrap32(int64_t{a} - b);
    }
    if (op == "*") {
        return wrap32(int64_t{a} * b);
    }
    if (op == "/" || op == "%") {
        if (b == 0) {
            return std::nullopt;
        }
        // Dividing -2147483648 by -1 overflows in C++, for the remainder as well as the quotient,
        // so this divisor is handled apart: the quotient wraps back to -2147483648 and the
        // remainder is 0.
        if (b == -1) {
            return op == "/" ? wrap32(-int64_t{a}) : 0;
        }
        // C++ truncates toward zero and gives the remainder the sign of the first operand, which
        // are Verilog's rules too: -7 / 2 is -3 and -7 % 2 is -1.
        return op == "/" ? a / b : a % b;
    }
    if (op == "**") {
        return power32(a, b);
    }
    if (op == "<<") {
        // C++ leaves a shift by 32 or more undefined, while Verilog shifts every bit out, so the
        // limit is tested first in all three shifts.
        return count >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << count);
    }
    if (op == ">>") {
        return count >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) >> count);
    }
    if (op == ">>>") {
        // The vacated bits copy the sign, so a large count leaves -1 for a negative operand and 0
        // otherwise.
        return count >= 32 ? (a < 0 ? -1 : 0) : a >> count;
    }
    if (op == "&") {
        return a & b;
    }
    if (op == "^") {
        return a ^ b;
    }
    return a | b;
}

// Builds text and value side by side from the same subtrees. The depth falls by one at each level
// and depth 0 gives a number, so the recursion ends.
ExpressionTree randomTree(std::mt19937& random, int depth) {
    // No number here is negative: "-5" would be a unary expression and could not claim precedence
    // 13. Negative values arise from the unary branch and from the operators.
    static const std::vector<int32_t> numbers = {0, 1, 2, 3, 5, 7, 16, 31, 32, 100, 65535, 2147483647};
    struct Binary {
        const char* op;
        int precedence;
    };
    static const std::vector<Binary> binaries = {{"**", 11}, {"*", 10}, {"/", 10},  {"%", 10}, {"+", 9}, {"-", 9},
                                                 {"<<", 8},  {">>", 8}, {">>>", 8}, {"&", 5},  {"^", 4}, {"|", 3}};
    // Half of the six outcomes, 3 to 5, fall through to a binary operator; a number, a unary
    // operator and ?: take one each.
    const unsigned kind = depth == 0 ? 0 : random() % 6;
    if (kind == 0) {
        const int32_t number = numbers[random() % numbers.size()];
        return {std::to_string(number), 13, number};
    }
    if (kind == 1) { // unary minus or bit inversion; its operand is parenthesised unless it is a number or unary
        ExpressionTree operand = randomTree(random, depth - 1);
        const bool negate = random() % 2 == 0;
        // A power needs parentheses here, because the sign binds tighter: "- 2 ** 2" would be read
        // as (-2)**2 = 4, while the tree means -(2**2) = -4.
        const std::string inner = operand.precedence >= 12 ? operand.text : "(" + operand.text + ")";
        std::optional<int32_t> value;
        if (operand.value) {
            // The negation is done in 64 bits, since -2147483648 has no 32-bit opposite; it wraps
            // to itself.
            value = negate ? wrap32(-int64_t{*operand.value}) : ~*operand.value;
        }
        // The blank after the sign keeps nested operators apart, so two minus signs are written "-
        // - 3" and not "--3".
        return {std::string(negate ? "- " : "~ ") + inner, 12, value};
    }
    if (kind == 2) { // ?: associates to the right and binds loosest
        ExpressionTree condition = randomTree(random, depth - 1);
        ExpressionTree whenTrue = randomTree(random, depth - 1);
        ExpressionTree whenFalse = randomTree(random, depth - 1);
        // Only a condition that is itself a ?: needs parentheses; without them the outer ? would
        // attach to its last branch.
        const std::string conditionText = condition.precedence > 0 ? condition.text : "(" + condition.text + ")";
        std::optional<int32_t> value;
        if (condition.value) {
            // Only the chosen branch counts, so a division by zero in the other one does not take
            // the value away.
            value = *condition.value != 0 ? whenTrue.value : whenFalse.value;
        }
        return {conditionText + " ? " + whenTrue.text + " : " + whenFalse.text, 0, value};
    }
    const Binary& binary = binaries[random() % binaries.size()];
    // The subtrees are drawn in separate statements, which fixes the order in which they consume
    // random numbers; as arguments of one call that order would be left to the compiler.
    ExpressionTree left = randomTree(random, depth - 1);
    ExpressionTree right = randomTree(random, depth - 1);
    // Left to right: the right operand needs parentheses at the same precedence, the left one only below it.
    const std::string leftText = left.precedence >= binary.precedence ? left.text : "(" + left.text + ")";
    // With 10, 4 and 3, a right operand of 4 - 3 must be written 10 - (4 - 3), which is 9; without
    // the parentheses it reads as (10 - 4) - 3 = 3.
    const std::string rightText = right.precedence > binary.precedence ? right.text : "(" + right.text + ")";
    std::optional<int32_t> value;
    if (left.value && right.value) {
        value = apply(binary.op, *left.value, *right.value);
    }
    return {leftText + " " + binary.op + " " + rightText, binary.precedence, value};
}

} // namespace

TEST(VerilogExpression, PrecedenceAgreesWithExpressionTrees) {
    // The fixed seed repeats the same trees on each run, so a failure can be reproduced.
    std::mt19937 random(2005);
    const ConstantScope scope;
    for (int round = 0; round < 5000; ++round) {
        const ExpressionTree tree = randomTree(random, 1 + static_cast<int>(random() % 4));
        const Evaluation evaluation = ostrel::verilog::evaluate(tree.text, scope);
        // A tree without a value must be refused by the evaluator as well; the loop then moves on,
        // as there is no number to compare.
        if (!tree.value) {
            ASSERT_FALSE(evaluation.value) << tree.text;
            continue;
        }
        ASSERT_TRUE(evaluation.value) << tree.text << ": " << evaluation.problem;
        // Every leaf is a plain decimal literal, hence 32 bits and signed, and the operators used
        // here keep that type. A result of another type would mean the evaluator had worked by
        // other rules than the tree, even if the number happened to agree.
        ASSERT_EQ(evaluation.value->width, 32) << tree.text;
        ASSERT_TRUE(evaluation.value->isSigned) << tree.text;
        ASSERT_EQ(evaluation.value->asSigned(), *tree.value) << tree.text;
    }
}
