#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "model/sources/verilog/VerilogExpression.h"

// The tokens of a Verilog constant expression.
namespace ostrel::verilog {

// What a token is: the end, a number, a name, a macro use (`NAME), a system function ($name), an operator or
// punctuation, or something the evaluator does not read (its problem says what).
enum class Tok { End, Number, Name, Macro, System, Punct, Unreadable };

struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    Constant value;      // of a number
    std::string problem; // of a number that has no value, or of something that is not read
};

// Splits an expression into tokens: simple decimal numbers (32-bit signed integers), sized and based numbers ("4'd8",
// "8'hff", "'sb101", "16 'h 1_000"; a size above 64 bits, x and z bits and numbers that do not fit are problems), real
// numbers (a problem), names (escaped ones too), macro uses, system function names, strings (a problem) and operators,
// the longest one at each place.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) { advance(); }

    const Token& peek() const { return current_; }
    bool peekIs(std::string_view punct) const { return current_.kind == Tok::Punct && current_.text == punct; }
    Token take() {
        Token taken = std::move(current_);
        advance();
        return taken;
    }

private:
    void advance();
    Token number(std::size_t start);
    Token based(std::size_t start, std::size_t quote, std::string_view size);
    Token until(std::size_t start, std::size_t end, Tok kind) {
        pos_ = end;
        Token token;
        token.kind = kind;
        token.text = text_.substr(start, end - start);
        return token;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Token current_;
};

} // namespace ostrel::verilog
