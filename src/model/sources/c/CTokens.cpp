#include "model/sources/c/CTokens.h"

#include <array>

#include "model/sources/c/CSourceText.h"

namespace ostrel::c_source {

namespace {

// C's punctuators of more than one character, digraphs included, longest first.
constexpr std::array<std::string_view, 29> kLongPunctuators = {
    "%:%:", "<<=", ">>=", "...", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
    "*=",   "/=",  "%=",  "+=",  "-=", "&=", "^=", "|=", "##", "<:", ":>", "<%", "%>", "%:",
};
constexpr std::string_view kShortPunctuators = "[](){}.&*+-~!/%<>^|?:;=,#";
constexpr std::string_view kLongStarts = "%<>.-+&|*/=!^#:";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t punctuatorLength(std::string_view rest) {
    // Most tokens are one character that begins no longer punctuator.
    if (kLongStarts.find(rest[0]) == std::string_view::npos) {
        return kShortPunctuators.find(rest[0]) != std::string_view::npos ? 1 : 0;
    }
    for (std::string_view p : kLongPunctuators) {
        if (rest.starts_with(p)) {
            return p.size();
        }
    }
    return kShortPunctuators.find(rest[0]) != std::string_view::npos ? 1 : 0;
}

// Past a preprocessing number at `at`: digits, letters, underscores, dots, and a sign right after e, E, p or P.
std::size_t pastNumber(std::string_view line, std::size_t at) {
    std::size_t pos = at + 1;
    while (pos < line.size()) {
        const char c = line[pos];
        const char before = line[pos - 1];
        const bool sign = (c == '+' || c == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P');
        if (!isIdentifierChar(c) && c != '.' && !sign) {
            break;
        }
        ++pos;
    }
    return pos;
}

// Past the literal whose quote is at `at`, and whether its closing quote is on the line: a literal ends at the end of
// its line.
std::size_t pastLiteral(std::string_view line, std::size_t at, bool& closed) {
    const char quote = line[at];
    std::size_t pos = at + 1;
    while (pos < line.size() && line[pos] != '\n') {
        if (line[pos] == quote) {
            closed = true;
            return pos + 1;
        }
        pos += line[pos] == '\\' && pos + 1 < line.size() && line[pos + 1] != '\n' ? 2 : 1;
    }
    closed = false;
    return pos;
}

bool isLiteralPrefix(std::string_view word) {
    return word == "L" || word == "u" || word == "U" || word == "u8";
}

} // namespace

std::optional<Token> TokenReader::next() {
    while (pos < line.size() && (isLineBlank(line[pos]) || line[pos] == '\n' || line[pos] == '\r')) {
        ++pos;
    }
    if (pos == line.size()) {
        return std::nullopt;
    }
    const char c = line[pos];
    const std::size_t start = pos;
    TokenKind kind = TokenKind::Other;
    if (isIdentifierStart(c)) {
        while (pos < line.size() && isIdentifierChar(line[pos])) {
            ++pos;
        }
        kind = TokenKind::Identifier;
        const bool quoted = pos < line.size() && (line[pos] == '\'' || line[pos] == '"');
        if (quoted && isLiteralPrefix(line.substr(start, pos - start))) {
            bool closed = false;
            const char quote = line[pos];
            pos = pastLiteral(line, pos, closed);
            kind = !closed ? TokenKind::Other : quote == '\'' ? TokenKind::Character : TokenKind::String;
        }
    } else if (isDigit(c) || (c == '.' && pos + 1 < line.size() && isDigit(line[pos + 1]))) {
        pos = pastNumber(line, pos);
        kind = TokenKind::Number;
    } else if (c == '\'' || c == '"') {
        bool closed = false;
        pos = pastLiteral(line, pos, closed);
        kind = !closed ? TokenKind::Other : c == '\'' ? TokenKind::Character : TokenKind::String;
    } else if (const std::size_t length = punctuatorLength(line.substr(pos)); length > 0) {
        pos += length;
        kind = TokenKind::Punctuator;
    } else {
        ++pos;
    }
    return Token{kind, line.substr(start, pos - start)};
}

} // namespace ostrel::c_source
