#pragma once

#include <span>
#include <string>

#include "model/sources/c/CTokens.h"

// The form of C's constant expressions, as an enumerator's value is written.
namespace ostrel::c_source {

// Why `tokens` (macros already replaced) are not one constant expression of C, or empty when they are: a conditional
// expression of names, integer, floating and character constants, the unary, binary and ?: operators, parentheses,
// casts to a type name and sizeof or _Alignof of an expression or a type name; a string literal only under sizeof, a
// floating constant only where a cast or sizeof takes it. Only the form is read, not the value: a name counts as an
// enumeration constant whatever it stands for. Read by readExpression, so nested no deeper than kMaxExpressionDepth.
std::string constantExpressionProblem(std::span<const Token> tokens);

} // namespace ostrel::c_source
