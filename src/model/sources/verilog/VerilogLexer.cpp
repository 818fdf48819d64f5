/*
 * Cuts the text of an expression into tokens, one for each call of advance(). The first character
 * after white space decides the kind, and digits or a quote lead to number(), which passes sized
 * and based forms on to based(). Text that cannot be read does not stop the lexer: the token
 * carries a problem in words instead. At the end of the text the current token is a default one.
 */
#include "model/sources/verilog/VerilogLexer.h"

#include <algorithm>
#include <array>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

namespace {

using source_scan::isSpace;
using source_scan::skipSpace;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A "$" may stand inside a name but not start one; at the start it makes a system name such as
// $clog2.
bool isNameChar(char c) {
    return source_scan::isWord(c) || c == '$';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The operators, longest first so that the longest one at a place is taken.
constexpr std::array<std::string_view, 18> kLongOperators = {
    "<<<", ">>>", "===", "!==", "**", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "~&", "~|", "~^", "^~", "::"};
// A character missing here that starts no long operator becomes unreadable, as a single "=" does.
constexpr std::string_view kShortOperators = "+-*/%<>!~&|^?:(),{}[]";

} // namespace

void Lexer::advance() {
    pos_ = skipSpace(text_, pos_);
    current_ = Token{};
    if (pos_ >= text_.size()) {
        return;
    }
    const std::size_t start = pos_;
    const char c = text_[start];
    std::size_t end = start + 1;
    // A quote counts as the start of a number because the size may be left out, as in 'hff.
    if (isDigit(c) || c == '\'') {
        current_ = number(start);
    } else if (isNameStart(c)) {
        while (end < text_.size() && isNameChar(text_[end])) {
            ++end;
        }
        current_ = until(start, end, Tok::Name);
    } else if (c == '\\') { // an escaped name runs to the next white space
        while (end < text_.size() && !isSpace(text_[end])) {
            ++end;
        }
        current_ = until(start, end, Tok::Name);
        // The backslash is not part of the name: \abc and abc give the same text.
        current_.text.remove_prefix(1);
    } else if (c == '`' || c == '$') {
        while (end < text_.size() && isNameChar(text_[end])) {
            ++end;
        }
        current_ = until(start, end, c == '`' ? Tok::Macro : Tok::System);
    } else if (c == '"') {
        const std::size_t close = text_.find('"', start + 1);
        // A string that is never closed takes the rest of the text.
        current_ = until(start, close == std::string_view::npos ? text_.size() : close + 1, Tok::Unreadable);
        current_.problem = "a string is not a number";
    } else {
        for (std::string_view op : kLongOperators) {
            if (op.front() == c && text_.substr(start).starts_with(op)) {
                current_ = until(start, start + op.size(), Tok::Punct);
                return;
            }
        }
        current_ = until(start, end, kShortOperators.find(c) != std::string_view::npos ? Tok::Punct : Tok::Unreadable);
        if (current_.kind == Tok::Unreadable) {
            current_.problem = "'" + std::string(current_.text) + "' is not read";
        }
    }
}

// A simple decimal number (32 bits, signed), a sized or based one ("4'd8", "8'hff", "'sb101", "16 'h 1_000"), or a
// real number, which is not read.
Token Lexer::number(std::size_t start) {
    // When the number starts with the quote this loop takes nothing, and the empty digits tell
    // based() that no size was given. An underscore is accepted only after the first digit.
    std::size_t end = start;
    while (end < text_.size() && (isDigit(text_[end]) || (end > start && text_[end] == '_'))) {
        ++end;
    }
    const std::string_view digits = text_.substr(start, end - start);
    const std::size_t quote = skipSpace(text_, end);
    if (quote < text_.size() && text_[quote] == '\'') {
        return based(start, quote, digits);
    }
    if (end < text_.size() && (text_[end] == '.' || lower(text_[end]) == 'e')) {
        // A sign belongs to the number only directly after an e, so 1.5e-3 is one token while the
        // minus in 1.5-3 is left for the next.
        while (end < text_.size() && (isNameChar(text_[end]) || text_[end] == '.' ||
                                      ((text_[end] == '+' || text_[end] == '-') && lower(text_[end - 1]) == 'e'))) {
            ++end;
        }
        Token token = until(start, end, Tok::Unreadable);
        token.problem = "real numbers are not read";
        return token;
    }
    Token token = until(start, end, Tok::Number);
    uint64_t value = 0;
    for (const char d : digits) {
        if (d != '_') {
            // Capped at 2^32, so that a long row of digits cannot wrap around to a small value;
            // the cap is still above the limit tested below.
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(d - '0'), uint64_t{1} << 32);
        }
    }
    if (value > 0x7FFFFFFF) {
        token.problem = std::string(digits) + " does not fit in 32 bits";
    }
    token.value = Constant{value, 32, true};
    return token;
}

Token Lexer::based(std::size_t start, std::size_t quote, std::string_view size) {
    std::size_t at = quote + 1;
    const bool isSigned = at < text_.size() && lower(text_[at]) == 's';
    at += isSigned ? 1 : 0;
    const char base = at < text_.size() ? lower(text_[at]) : '\0';
    // Zero stands both for decimal, whose digits are no whole number of bits, and for an unknown
    // base letter; the next test tells them apart.
    const int bitsPerDigit = base == 'b' ? 1 : base == 'o' ? 3 : base == 'h' ? 4 : 0;
    if (bitsPerDigit == 0 && base != 'd') {
        // SystemVerilog's '0, '1, 'x and 'z, or no number at all.
        Token token = until(start, std::min(text_.size(), at + 1), Tok::Unreadable);
        token.problem = std::string(token.text) + " is not read";
        return token;
    }
    const std::size_t digitsStart = skipSpace(text_, at + 1);
    std::size_t end = digitsStart;
    // Takes every name character and not just the base's digits, so that 4'b12 stays one token and
    // is reported for its 2 instead of falling apart into two.
    while (end < text_.size() && (isNameChar(text_[end]) || text_[end] == '?') && text_[end] != '$') {
        ++end;
    }
    Token token = until(start, end, Tok::Number);
    const std::string_view digits = text_.substr(digitsStart, end - digitsStart);
    if (digits.empty() || digits.front() == '_') {
        token.kind = Tok::Unreadable;
        token.problem = "the number " + std::string(token.text) + " has no digits";
        return token;
    }
    int width = 32;
    if (!size.empty()) {
        uint64_t bits = 0;
        for (const char d : size) {
            if (d != '_') {
                // The cap keeps a long size from overflowing and is still well above the 64 that
                // is allowed.
                bits = std::min<uint64_t>(bits * 10 + static_cast<uint64_t>(d - '0'), 1000);
            }
        }
        if (bits == 0 || bits > 64) {
            token.problem = bits == 0 ? "a number of zero bits" : "numbers wider than 64 bits are not read";
            return token;
        }
        width = static_cast<int>(bits);
    }
    const uint64_t radix = bitsPerDigit == 0 ? 10 : uint64_t{1} << bitsPerDigit;
    uint64_t value = 0;
    bool unknownBits = false;
    bool lostBits = false; // beyond 64 bits
    for (const char d : digits) {
        const char l = lower(d);
        if (l == '_') {
            continue;
        }
        if (l == 'x' || l == 'z' || l == '?') {
            // The loop goes on after an x or z, so a character that is no digit at all is still
            // found and reported first.
            unknownBits = true;
            continue;
        }
        // Any other character is given the radix itself as its value, which the next test always
        // refuses.
        const uint64_t digit = isDigit(l) ? static_cast<uint64_t>(l - '0')
                                          : (l >= 'a' && l <= 'f' ? static_cast<uint64_t>(l - 'a' + 10) : radix);
        if (digit >= radix) {
            token.problem = "'" + std::string(1, d) + "' is no digit of " + std::string(token.text);
            return token;
        }
        // Asks whether value * radix + digit would pass the largest uint64_t, rearranged so that
        // the test itself cannot overflow.
        lostBits = lostBits || value > (~uint64_t{0} - digit) / radix;
        value = value * radix + digit; // wraps: the bits that stay are the low ones, as truncation keeps them
    }
    // Only a number without a size is refused for being too large. A sized one is cut to its width
    // by the mask below: 4'hFF becomes 15.
    if (unknownBits) {
        token.problem = std::string(token.text) + " has x or z bits";
    } else if (size.empty() && (lostBits || value > 0xFFFFFFFF)) {
        token.problem = std::string(token.text) + " does not fit in 32 bits";
    }
    token.value = Constant{value & bitMask(width), width, isSigned};
    return token;
}

} // namespace ostrel::verilog
