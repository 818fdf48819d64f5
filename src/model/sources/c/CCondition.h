#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "model/sources/c/CMacros.h"

// The conditions of #if and #elif, read as the C preprocessor reads them.
namespace ostrel::c_source {

// A condition's value, or why it has none.
struct ConditionValue {
    bool isTrue = false;
    std::string problem;     // empty when the condition was evaluated
    std::string unknownName; // a name the condition depends on whose meaning is not known: `problem` says why
};

// Why a name that no macro stands for cannot be taken as undefined, or empty when it can.
using UnknownName = std::function<std::string(std::string_view name)>;

// Evaluates the text of a condition (a line whose comments are blanks, standing at `origin` in the places `macros` is
// asked about) with the macros defined there:
// - "defined NAME" and "defined(NAME)" are 1 when NAME is a macro, else 0, wherever they stand, also where a macro's
//   text brings them;
// - every other name of a macro that takes no arguments stands for its text, itself expanded (see MacroExpander); a
//   name of a macro that takes arguments followed by "(" is not evaluated (its arguments are not expanded here); any
//   other name is 0, where its value counts unless `unknown` says why it cannot be taken as undefined: then the
//   condition has no value (so is "defined NAME" of such a name);
// - the rest is an integer constant expression of C, evaluated in 64 bits as the preprocessor does: decimal, octal,
//   hexadecimal and binary integers with u and l suffixes, character constants of one plain character, signed and
//   unsigned arithmetic, and every operator of C's #if (unary + - ~ !, * / %, + -, << >>, < > <= >=, == !=, &, ^, |,
//   &&, ||, ?: and the comma), with the operands that && || and ?: leave out parsed but not evaluated;
// - a division by zero in what is evaluated, a floating constant, a string, an assignment or any other token C does
//   not allow in #if, every syntax error, and nesting deeper than kMaxExpressionDepth (see readExpression), give no
//   value but the reason.
// Each token read while expanding macros takes from `budget` (see MacroExpander).
ConditionValue evaluateCondition(std::string_view condition, std::size_t origin, const MacroLookup& macros,
                                 ExpansionBudget& budget, const UnknownName& unknown = {});

} // namespace ostrel::c_source
