#pragma once

#include <string>

#include "model/sources/c/CTokens.h"

// C's operators as its expressions read them: the one table of the binary operators' precedence.
namespace ostrel::c_source {

// The precedence level of a binary operator token, from 0 (||, the loosest) to kTightestLevel (* / %); -1 for any
// other token. The comma and ?: are looser still, and are read on their own.
int binaryLevel(const Token& token);
inline constexpr int kTightestLevel = 9;

// + - ~ !, which stand before their operand.
bool isUnaryOperator(const Token& token);

// A token as the messages quote it: 'text'.
std::string quoted(const Token& token);

} // namespace ostrel::c_source
