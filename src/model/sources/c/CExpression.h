#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/sources/c/CTokens.h"

// The conditions of #if and #elif, read as the C preprocessor reads them.
namespace ostrel::c_source {

// A macro the file defines with #define.
struct Macro {
    bool takesArguments = false; // NAME(...) without a blank before the parenthesis
    std::string_view body;       // the text an object-like macro stands for
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using Macros = std::unordered_map<std::string, Macro, NameHash, std::equal_to<>>;

// A condition's value, or why it has none.
struct ConditionValue {
    bool isTrue = false;
    std::string problem; // empty when the condition was evaluated
};

// Conditions nested deeper than this (each parenthesis, unary operator and ?: is one level) are not evaluated: the
// reading recurses over the nesting.
inline constexpr int kMaxConditionDepth = 200;

// Evaluates the text of a condition (a line whose comments are blanks) with the macros defined so far:
// - "defined NAME" and "defined(NAME)" are 1 when NAME is defined, else 0, wherever they stand, also where a macro's
//   text brings them;
// - every other name of an object-like macro stands for its text, itself expanded, except inside its own expansion;
//   a name of a macro that takes arguments followed by "(" is not evaluated (its arguments are not expanded here);
//   any other name is 0;
// - the rest is an integer constant expression of C, evaluated in 64 bits as the preprocessor does: decimal, octal,
//   hexadecimal and binary integers with u and l suffixes, character constants of one plain character, signed and
//   unsigned arithmetic, and every operator of C's #if (unary + - ~ !, * / %, + -, << >>, < > <= >=, == !=, &, ^, |,
//   &&, ||, ?: and the comma), with the operands that && || and ?: leave out parsed but not evaluated;
// - a division by zero in what is evaluated, a floating constant, a string, an assignment or any other token C does
//   not allow in #if, and every syntax error, give no value but the reason.
// Each token read while expanding macros takes one from `budget`; when none is left the condition has no value, so
// that macros that expand into each other many times over cannot stall the reading.
ConditionValue evaluateCondition(std::string_view condition, const Macros& macros, std::size_t& budget);

} // namespace ostrel::c_source
