#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ostrel::c_source {

// The kinds of preprocessing tokens of C.
enum class TokenKind {
    Identifier,
    Number,     // a preprocessing number: a digit, or a dot and a digit, and what may follow as one token
    Character,  // a character constant, prefix included
    String,     // a string literal, prefix included
    Punctuator, // one of C's punctuators, the longest that stands there
    Other,      // a character no other kind takes, or a literal whose line ends before its closing quote
};

struct Token {
    TokenKind kind;
    std::string_view text; // a view into the text that was split, or a constant for tokens made while reading

    bool is(std::string_view punctuator) const { return kind == TokenKind::Punctuator && text == punctuator; }
};

// Reads text whose comments are already blanks as preprocessing tokens, from left to right, each the longest that
// stands there; line ends are white space, and a literal ends at the end of its line.
class TokenReader {
public:
    explicit TokenReader(std::string_view line) : line(line) {}
    // The next token, or nothing at the end of the line.
    std::optional<Token> next();

private:
    std::string_view line;
    std::size_t pos = 0;
};

} // namespace ostrel::c_source
