/*
 * Sorts words into keywords and type words from two fixed tables, so that the expression reader
 * can tell casts and sizeof operands from plain names. Type words are searched in their own table,
 * while the keyword test searches both tables joined. The token forms look at the kind first, so a
 * token that is no identifier never matches, whatever its text.
 */
#include "model/sources/c/CKeywords.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ostrel::c_source {

namespace {

// The keywords that begin or make up a type name.
constexpr std::array<std::string_view, 26> kTypeWords = {
    "void",         "char",     "short",        "int",        "long",      "float",    "double",
    "signed",       "unsigned", "_Bool",        "bool",       "_Complex",  "struct",   "union",
    "enum",         "const",    "volatile",     "restrict",   "_Atomic",   "__int128", "__signed__",
    "__unsigned__", "__const",  "__volatile__", "__restrict", "_Float128",
};
// The other keywords of C, which are no operand.
constexpr std::array<std::string_view, 33> kOtherKeywords = {
    "sizeof",         "_Alignof",      "alignof",       "auto",         "break",
    "case",           "continue",      "default",       "do",           "else",
    "extern",         "for",           "goto",          "if",           "inline",
    "register",       "return",        "static",        "switch",       "typedef",
    "while",          "_Alignas",      "alignas",       "_Generic",     "_Noreturn",
    "_Static_assert", "static_assert", "_Thread_local", "thread_local", "typeof",
    "__typeof__",     "constexpr",     "_Imaginary",
};

} // namespace

bool isKeyword(std::string_view word) {
    // Asked of every enumerator's name: sorted once, searched in a few steps.
    static const std::vector<std::string_view> keywords = [] {
        std::vector<std::string_view> all(kTypeWords.begin(), kTypeWords.end());
        all.insert(all.end(), kOtherKeywords.begin(), kOtherKeywords.end());
        // The tables are grouped by use, not alphabetically, and binary_search needs sorted input.
        // The views point at string literals, so they stay valid for the whole run.
        std::sort(all.begin(), all.end());
        return all;
    }();
    return std::binary_search(keywords.begin(), keywords.end(), word);
}

bool isKeyword(const Token& token) {
    return token.kind == TokenKind::Identifier && isKeyword(token.text);
}

// A name that a typedef introduces, such as size_t, is not in the table and gives false; the
// reader then judges it by the tokens that follow.
bool isTypeWord(const Token& token) {
    return token.kind == TokenKind::Identifier &&
           std::find(kTypeWords.begin(), kTypeWords.end(), token.text) != kTypeWords.end();
}

bool isSizeof(const Token& token) {
    return token.kind == TokenKind::Identifier && token.text == "sizeof";
}

bool isAlignof(const Token& token) {
    return token.kind == TokenKind::Identifier &&
           (token.text == "_Alignof" || token.text == "alignof" || token.text == "__alignof__");
}

} // namespace ostrel::c_source
