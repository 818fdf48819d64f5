#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Hand-written scanning shared by the port parsers. Every routine here is iterative and linear in its input, so
// sources of any size or shape neither exhaust the stack nor stall the editor.
namespace ostrel::source_scan {

// White space as the parsers define it: space, tab, line feed, vertical tab, form feed, carriage return.
inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Letters, digits and underscore (ASCII only).
inline bool isWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// First position at or after `from` that is not white space.
std::size_t skipSpace(std::string_view text, std::size_t from);
// First position at or after `from` that is not a word character.
std::size_t skipWord(std::string_view text, std::size_t from);
// True when `text` holds `word` at `at`.
bool startsWithAt(std::string_view text, std::size_t at, std::string_view word);

// The quotes that open a literal in a language: Verilog knows only the double quote (its apostrophe starts a number's
// base, as in 8'hFF); C also has character literals in single quotes.
enum class Quotes { Double, DoubleAndSingle };

// Replaces comments by blanks in one pass from left to right, so that whichever of a comment or a literal opens first
// decides what the text behind it is:
// - a line comment is a double slash up to, not including, the next line feed or carriage return; with
//   Quotes::DoubleAndSingle (C), a backslash right before the line break continues it on the next line;
// - a block comment is slash-star up to the first star-slash behind it; without one behind it, the slash is plain
//   text;
// - a literal runs from its quote to the next unescaped same quote (a backslash escapes the character after it, a
//   line break included), or else up to the next unescaped line break or the end; it is kept as it is, and comment
//   markers inside it are text.
// So a double slash inside a block comment or a literal starts no line comment, and a slash-star inside a literal or a
// line comment starts no block comment. Each comment becomes one blank, as the languages read it (`a/*x*/b` is two
// words), followed by the line breaks it spanned, so that line numbers behind it stay as in the source.
std::string blankComments(std::string_view text, Quotes quotes);

// Replaces what stands between the quotes of every literal by blanks, keeping the quotes and the line breaks, so that
// words, keywords and braces inside a string or character literal are read as nothing. Literals are found as
// blankComments finds them; run it on text whose comments are already blanks.
// The text is taken by value, so that a caller handing over its own text has it changed in place.
std::string blankLiteralContents(std::string text, Quotes quotes);

// What a backslash starts in a list: nothing of its own, or a Verilog escaped name, which runs to the next white space
// and may hold any character, commas and brackets included.
enum class Backslash { Plain, EscapesName };

// Splits a list at its commas outside parentheses, brackets and braces (all counted as one nesting, so a closer in
// excess hides the commas behind it). Every piece is kept, empty ones included: "a,,b," gives "a", "", "b" and "".
std::vector<std::string_view> splitAtOuterCommas(std::string_view text, Backslash backslash);

// Every maximal run of word characters, left to right.
std::vector<std::string_view> words(std::string_view text);

// Finds the first occurrence at or after a position of an anchor character whose tail (the text behind the anchor)
// passes a check. Answers are remembered, so a parse that asks for non-decreasing positions, or asks again behind
// a position that already found nothing, scans each character only a bounded number of times.
class AnchorFinder {
public:
    // `tailOk(afterAnchor)` tells whether the anchor just before `afterAnchor` is the one sought.
    using TailCheck = bool (*)(std::string_view text, std::size_t afterAnchor);

    AnchorFinder(std::string_view text, char anchor, TailCheck tailOk);
    // Position of the anchor, or npos.
    std::size_t find(std::size_t from);

private:
    std::string_view text_;
    char anchor_;
    TailCheck tailOk_;
    std::size_t nothingFrom_;
    bool haveLast_ = false;
    std::size_t lastFrom_ = 0;
    std::size_t lastFound_ = 0;
};

} // namespace ostrel::source_scan
