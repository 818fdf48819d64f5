#include "model/sources/SourceScanning.h"

#include <cstdint>

namespace ostrel::source_scan {

std::size_t skipSpace(std::string_view text, std::size_t from) {
    while (from < text.size() && isSpace(text[from])) {
        ++from;
    }
    return from;
}

std::size_t skipWord(std::string_view text, std::size_t from) {
    while (from < text.size() && isWord(text[from])) {
        ++from;
    }
    return from;
}

bool startsWithAt(std::string_view text, std::size_t at, std::string_view word) {
    return at <= text.size() && text.substr(at).starts_with(word);
}

std::vector<std::string_view> splitAtOuterCommas(std::string_view text, Backslash backslash) {
    std::vector<std::string_view> pieces;
    int64_t depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && backslash == Backslash::EscapesName) {
            while (i + 1 < text.size() && !isSpace(text[i + 1])) {
                ++i;
            }
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Past the backslash at `at` and the character it escapes; a carriage return and line feed count as one break.
std::size_t pastEscape(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) {
        return text.size();
    }
    if (text[at + 1] == '\r' && at + 2 < text.size() && text[at + 2] == '\n') {
        return at + 3;
    }
    return at + 2;
}

// Where the contents of the literal whose quote is at `at` end: at its closing quote, or at the unescaped line break
// or the end that cuts it short.
std::size_t literalContentEnd(std::string_view text, std::size_t at) {
    const char quote = text[at];
    std::size_t pos = at + 1;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == quote || isLineBreak(c)) {
            return pos;
        }
        pos = c == '\\' ? pastEscape(text, pos) : pos + 1;
    }
    return text.size();
}

// Past the literal whose quote is at `at`: after its closing quote, or at the unescaped line break or the end that
// cuts it short.
std::size_t pastLiteral(std::string_view text, std::size_t at) {
    const std::size_t end = literalContentEnd(text, at);
    return end < text.size() && text[end] == text[at] ? end + 1 : end;
}

// Where the line comment that starts at `at` ends: at its line break, which stays. With `spliced`, a backslash right
// before a break joins the next line to this one (a carriage return and line feed count as one break).
std::size_t lineCommentEnd(std::string_view text, std::size_t at, bool spliced) {
    std::size_t pos = at + 2;
    while (true) {
        pos = text.find_first_of("\n\r", pos);
        if (pos == std::string_view::npos) {
            return text.size();
        }
        if (!spliced || text[pos - 1] != '\\') {
            return pos;
        }
        pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    }
}

// A comment parts the words around it as a blank does. The line breaks inside it stay, so that the text behind it
// keeps its line numbers.
void appendCommentBlank(std::string_view comment, std::string& result) {
    result += ' ';
    for (const char c : comment) {
        if (isLineBreak(c)) {
            result += c;
        }
    }
}

} // namespace

std::string blankComments(std::string_view text, Quotes quotes) {
    const bool cRules = quotes == Quotes::DoubleAndSingle; // character literals, spliced lines
    std::string result;
    result.reserve(text.size());
    // Once a search for a star-slash has failed, every later one fails too: remembered, so that many unclosed
    // openers cost one search.
    bool closerAhead = true;
    std::size_t copied = 0; // text before this is in the result or dropped
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"' || (cRules && c == '\'')) {
            pos = pastLiteral(text, pos);
            continue;
        }
        if (c != '/' || pos + 1 >= text.size()) {
            ++pos;
            continue;
        }
        std::size_t end = std::string_view::npos;
        if (text[pos + 1] == '/') {
            end = lineCommentEnd(text, pos, cRules);
        } else if (text[pos + 1] == '*' && closerAhead) {
            const std::size_t closer = text.find("*/", pos + 2);
            closerAhead = closer != std::string_view::npos;
            end = closerAhead ? closer + 2 : end;
        }
        if (end == std::string_view::npos) {
            ++pos;
            continue;
        }
        result.append(text.substr(copied, pos - copied));
        appendCommentBlank(text.substr(pos, end - pos), result);
        copied = end;
        pos = end;
    }
    result.append(text.substr(copied));
    return result;
}

std::string blankLiteralContents(std::string text, Quotes quotes) {
    const bool single = quotes == Quotes::DoubleAndSingle;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char quote = text[pos];
        if (quote != '"' && !(single && quote == '\'')) {
            ++pos;
            continue;
        }
        const std::size_t end = literalContentEnd(text, pos);
        for (std::size_t i = pos + 1; i < end; ++i) {
            if (!isLineBreak(text[i])) {
                text[i] = ' ';
            }
        }
        pos = end < text.size() && text[end] == quote ? end + 1 : end;
    }
    return text;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!isWord(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t end = skipWord(text, pos);
        result.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

AnchorFinder::AnchorFinder(std::string_view text, char anchor, TailCheck tailOk)
    : text_(text), anchor_(anchor), tailOk_(tailOk), nothingFrom_(text.size()) {}

std::size_t AnchorFinder::find(std::size_t from) {
    if (from >= nothingFrom_) {
        return std::string_view::npos;
    }
    if (haveLast_ && from >= lastFrom_ && from <= lastFound_) {
        return lastFound_;
    }
    std::size_t pos = from;
    while (pos < nothingFrom_) {
        pos = text_.find(anchor_, pos);
        if (pos == std::string_view::npos || pos >= nothingFrom_) {
            break;
        }
        if (tailOk_(text_, pos + 1)) {
            haveLast_ = true;
            lastFrom_ = from;
            lastFound_ = pos;
            return pos;
        }
        ++pos;
    }
    nothingFrom_ = from;
    return std::string_view::npos;
}

} // namespace ostrel::source_scan
