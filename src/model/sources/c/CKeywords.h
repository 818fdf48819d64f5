#pragma once

#include <string_view>

#include "model/sources/c/CTokens.h"

// The keywords of C, which name nothing, and those that make up a type name.
namespace ostrel::c_source {

// Whether `word` is a keyword of C.
bool isKeyword(std::string_view word);
bool isKeyword(const Token& token);
// Whether the token is a keyword that begins or makes up a type name (int, unsigned, struct, const, ...).
bool isTypeWord(const Token& token);
bool isSizeof(const Token& token);
// _Alignof and its spellings.
bool isAlignof(const Token& token);

} // namespace ostrel::c_source
