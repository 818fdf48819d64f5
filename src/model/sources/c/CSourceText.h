#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The first phases of reading a C source, as its compiler takes them before any directive: line ends, spliced lines
// and comments.
namespace ostrel::c_source {

// A C source whose lines are spliced and whose comments are blanks.
struct CleanText {
    // The source with every backslash that ends a line (blanks may stand between them) taken out together with that
    // line end, so that the two lines are one; with every carriage return that ends a line (alone or before a line
    // feed) a line feed or a blank, so that each line ends in a line feed; and with every comment replaced by as many
    // blanks, its line ends included, since a comment is one blank and ends no line. Comments are found from left to
    // right as the compiler finds them: a double slash or slash-star inside a string or character literal is text,
    // and a literal runs to its closing quote or to the end of its line; in an #include line, <...> is a literal too.
    std::string text;
    // Where in `text` a block comment opens that is never closed (its rest is blanks), or npos.
    std::size_t unclosedComment = std::string::npos;
};

CleanText cleanText(std::string_view source);

// The number (from 1) of the source line on which the character at `at` in cleanText(source).text stands.
std::size_t sourceLineOf(std::string_view source, std::size_t at);

// White space inside a line: blank, tab, vertical tab, form feed.
inline bool isLineBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The characters of C identifiers, as the compiler takes them: ASCII letters, digits, underscore and dollar, and
// every byte of a character beyond ASCII.
inline bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}
inline bool isIdentifierStart(char c) {
    return isIdentifierChar(c) && !(c >= '0' && c <= '9');
}

} // namespace ostrel::c_source
