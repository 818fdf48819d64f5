#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
    // Where in `text` each line end of the source stands, those that comments blanked included; and where each line
    // end that a backslash took out stood (one position may repeat). Both ascending.
    std::vector<std::size_t> lineEnds;
    std::vector<std::size_t> splices;
};

CleanText cleanText(std::string_view source);

// The lines of a source, numbered in its clean text.
class SourceLines {
public:
    explicit SourceLines(CleanText& clean) : lineEnds_(std::move(clean.lineEnds)), splices_(std::move(clean.splices)) {}
    // The number (from 1) of the source line on which the character at `at` in the clean text stands.
    std::size_t lineOf(std::size_t at) const;

private:
    std::vector<std::size_t> lineEnds_; // the source's line ends
    std::vector<std::size_t> splices_;
};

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

// Past the blanks of a line, and past the identifier characters, that stand at `from`.
inline std::size_t skipLineBlanks(std::string_view text, std::size_t from) {
    while (from < text.size() && isLineBlank(text[from])) {
        ++from;
    }
    return from;
}
inline std::size_t skipIdentifier(std::string_view text, std::size_t from) {
    while (from < text.size() && isIdentifierChar(text[from])) {
        ++from;
    }
    return from;
}

} // namespace ostrel::c_source
