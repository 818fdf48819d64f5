#include "model/sources/verilog/VerilogModuleHeader.h"

#include "model/sources/SourceScanning.h"
#include "model/sources/verilog/VerilogDeclarationLexer.h"

namespace ostrel::verilog {

namespace {

using source_scan::isSpace;
using source_scan::skipSpace;

constexpr std::size_t npos = std::string_view::npos;

// Where the first word "module" or "macromodule" starts, passing over escaped names, the insides of other names and the
// text in `passedOver` (in order); npos when there is none.
std::size_t moduleKeyword(std::string_view text, const std::vector<TextRange>& passedOver) {
    std::size_t pos = 0;
    auto range = passedOver.begin();
    while (pos < text.size()) {
        while (range != passedOver.end() && range->end <= pos) {
            ++range;
        }
        if (range != passedOver.end() && range->start <= pos) {
            pos = range->end;
            continue;
        }
        const char c = text[pos];
        if (c == '\\') {
            while (pos < text.size() && !isSpace(text[pos])) {
                ++pos;
            }
        } else if (isIdentifierChar(c)) {
            const std::size_t start = pos;
            while (pos < text.size() && isIdentifierChar(text[pos])) {
                ++pos;
            }
            const std::string_view word = text.substr(start, pos - start);
            if (word == "module" || word == "macromodule") {
                return start;
            }
        } else {
            ++pos;
        }
    }
    return npos;
}

// The name at `at` (an escaped one without its backslash); empty when there is none. `end` is set past it.
std::string_view nameAt(std::string_view text, std::size_t at, std::size_t& end) {
    end = at;
    if (at < text.size() && text[at] == '\\') {
        end = at + 1;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        return text.substr(at + 1, end - at - 1);
    }
    if (at < text.size() && isIdentifierStart(text[at])) {
        while (end < text.size() && isIdentifierChar(text[end])) {
            ++end;
        }
    }
    return text.substr(at, end - at);
}

// Past the parenthesis that closes the one at `open`, each parenthesis, bracket and brace inside closed by its own
// kind, in order; npos when it is not closed so. An escaped name, which runs to the next white space, may hold any of
// them.
std::size_t pastClosing(std::string_view text, std::size_t open) {
    std::string expected; // the closers of the open groups, innermost last
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            while (i + 1 < text.size() && !isSpace(text[i + 1])) {
                ++i;
            }
        } else if (c == '(' || c == '[' || c == '{') {
            expected += c == '(' ? ')' : c == '[' ? ']' : '}';
        } else if (c == ')' || c == ']' || c == '}') {
            if (expected.empty() || expected.back() != c) {
                return npos;
            }
            expected.pop_back();
            if (expected.empty()) {
                return i + 1;
            }
        }
    }
    return npos;
}

// What stands at `at`, quoted for a message: the word or character there, or the end.
std::string whatStands(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return "the end of the text";
    }
    std::size_t end = at;
    const std::string_view name = nameAt(text, at, end);
    return "'" + std::string(name.empty() ? text.substr(at, 1) : text.substr(at, std::min<std::size_t>(end - at, 40))) +
           "'";
}

} // namespace

void blankAttributes(std::string& text) {
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find("(*", from);
        if (open == std::string::npos) {
            return;
        }
        const std::size_t first = skipSpace(text, open + 2);
        if (first >= text.size() || !(isIdentifierStart(text[first]) || text[first] == '\\')) {
            from = open + 2;
            continue;
        }
        const std::size_t close = text.find("*)", first);
        if (close == std::string::npos) {
            return; // not closed: the header's reading says what it cannot read there
        }
        for (std::size_t i = open; i < close + 2; ++i) {
            text[i] = text[i] == '\n' || text[i] == '\r' ? text[i] : ' ';
        }
        from = close + 2;
    }
}

std::optional<ModuleHeader> findModuleHeader(std::string_view text, const std::vector<TextRange>& included) {
    std::size_t keyword = moduleKeyword(text, included);
    const bool own = keyword != npos;
    if (!own && !included.empty()) {
        keyword = moduleKeyword(text, {});
    }
    if (keyword == npos) {
        return std::nullopt;
    }
    ModuleHeader header;
    header.start = keyword;
    header.included = !own;
    const auto stop = [&](std::size_t at, std::string why) {
        header.end = at;
        header.problem = std::move(why);
        return header;
    };
    std::size_t at = skipSpace(text, keyword + (text.substr(keyword).starts_with("module") ? 6 : 11));
    std::size_t end = at;
    std::string_view word = nameAt(text, at, end);
    if ((word == "automatic" || word == "static") && text[at] != '\\') {
        at = skipSpace(text, end);
        word = nameAt(text, at, end);
    }
    if (word.empty()) {
        return stop(at, whatStands(text, at) + " stands where the module's name should");
    }
    header.name = std::string(word);
    at = skipSpace(text, end);
    while (nameAt(text, at, end) == "import" && text[at] != '\\') {
        const std::size_t semicolon = text.find(';', end);
        if (semicolon == npos) {
            return stop(at, "its import is not ended by ';'");
        }
        // "p::*, q::t": each item without its blanks.
        std::string item;
        for (const char c : text.substr(end, semicolon - end)) {
            if (c == ',') {
                header.imports.push_back(std::move(item));
                item.clear();
            } else if (!isSpace(c)) {
                item += c;
            }
        }
        header.imports.push_back(std::move(item));
        at = skipSpace(text, semicolon + 1);
    }
    if (at < text.size() && text[at] == '#') {
        const std::size_t open = skipSpace(text, at + 1);
        if (open >= text.size() || text[open] != '(') {
            return stop(open, whatStands(text, open) + " stands where its parameter list should begin");
        }
        const std::size_t close = pastClosing(text, open);
        if (close == npos) {
            return stop(open, "its parameter list is not closed by its ')'");
        }
        header.parameterText = text.substr(open + 1, close - open - 2);
        at = skipSpace(text, close);
    }
    if (at < text.size() && text[at] == '(') {
        const std::size_t close = pastClosing(text, at);
        if (close == npos) {
            return stop(at, "its port list is not closed by its ')'");
        }
        header.portText = text.substr(at + 1, close - at - 2);
        at = skipSpace(text, close);
    }
    if (at >= text.size() || text[at] != ';') {
        return stop(at, whatStands(text, at) + " stands where ';' should end its header");
    }
    header.end = at + 1;
    return header;
}

} // namespace ostrel::verilog
