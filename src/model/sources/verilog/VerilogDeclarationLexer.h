#pragma once

#include <cstddef>
#include <string_view>

// The words and groups of Verilog declarations: port declarations, typedefs and the members of packed structures.
namespace ostrel::verilog {

// What a piece of a declaration is: the end, a name (an escaped one too), a number, a bracketed range, a group in
// braces or in parentheses, the scope operator "::", or any other one character.
enum class Piece { End, Name, Number, Range, Braces, Parens, Scope, Other };

struct DeclarationToken {
    Piece kind = Piece::End;
    // A name without the backslash of an escaped one; the inside of a range or a group; the character otherwise.
    std::string_view text;
    bool escaped = false; // an escaped name, which is never a keyword
    bool closed = true;   // a range or group that is closed by its own bracket
    std::size_t start = 0;

    bool isWord(std::string_view word) const { return kind == Piece::Name && !escaped && text == word; }
    bool isChar(char c) const { return kind == Piece::Other && text.size() == 1 && text[0] == c; }
};

// Splits a declaration into its pieces, one at a time. A copy reads ahead without moving the original.
class DeclarationLexer {
public:
    explicit DeclarationLexer(std::string_view text) : text_(text) { advance(); }

    const DeclarationToken& peek() const { return current_; }
    DeclarationToken take() {
        DeclarationToken taken = current_;
        advance();
        return taken;
    }
    // The text from the next piece on.
    std::string_view rest() const { return text_.substr(current_.start); }

private:
    void advance();

    std::string_view text_;
    std::size_t pos_ = 0;
    DeclarationToken current_;
};

// Whether c may stand in a name after its first character, and at its start.
inline bool isIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool isIdentifierChar(char c) {
    return isIdentifierStart(c) || (c >= '0' && c <= '9') || c == '$';
}

} // namespace ostrel::verilog
