#pragma once

#include <string_view>

#include "model/sources/verilog/VerilogExpression.h"

namespace ostrel::verilog {

// Reads a module header's parameter list, the text between "#(" and its ")", or a declaration "parameter A = 1, B = 2"
// (without its ";"), into `scope.parameters`, one entry after the other, so that a value may use the parameters in
// front of it and those of the scopes around. Each declaration is "parameter" or "localparam"
// (or, as SystemVerilog allows, a data type or nothing), an optional type (integer, int, byte, bit, logic, ...),
// "signed" or "unsigned", one optional range, then "name = value"; the names after a comma without a keyword of their
// own take the declaration in front of them ("parameter A = 2, B = 3"). A value takes the type's or the range's width
// and signedness where they are given, and its own where not. A name whose value cannot be evaluated is entered with
// why (a type parameter, a real one, one declared twice, one without a value, or its value's problem).
void readParameterList(std::string_view text, ConstantScope& scope);

} // namespace ostrel::verilog
