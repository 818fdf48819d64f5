/*
 * Parses the formal argument list of a macro definition and expands a macro's body in one pass
 * from left to right. readFormals keeps the formals in source order, and substitute pairs them
 * with the actual arguments by index, so both lists must be in the same order. The helpers that
 * trim and split return views into the caller's text, which must outlive them, while formals and
 * expanded text are owned strings.
 */
#include "model/sources/verilog/VerilogMacros.h"

#include <algorithm>
#include <cstdint>

#include "model/sources/SourceScanning.h"

namespace ostrel::verilog {

bool isMacroNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isMacroNameChar(char c) {
    return source_scan::isWord(c) || c == '$';
}

// Does not test the first character: a digit run is passed too, and `from` comes back unchanged
// where no name character stands.
std::size_t skipMacroName(std::string_view text, std::size_t from) {
    while (from < text.size() && isMacroNameChar(text[from])) {
        ++from;
    }
    return from;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t start = source_scan::skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > start && source_scan::isSpace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

std::size_t pastClosingParenthesis(std::string_view text, std::size_t open) {
    // One counter serves all three kinds, and only the closer that brings it to 0 must be a ')'.
    // In "(a[1])" from 0 the depth goes 1, 2, 1, 0, and the result is 6.
    int64_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        depth += c == '(' || c == '[' || c == '{' ? 1 : c == ')' || c == ']' || c == '}' ? -1 : 0;
        if (depth == 0) {
            return c == ')' ? i + 1 : std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

std::vector<std::string_view> splitArguments(std::string_view inside) {
    return source_scan::splitAtOuterCommas(inside, source_scan::Backslash::Plain);
}

std::optional<std::vector<Formal>> readFormals(std::string_view inside) {
    std::vector<Formal> formals;
    if (trimmed(inside).empty()) {
        return formals;
    }
    for (const std::string_view piece : splitArguments(inside)) {
        const std::string_view formal = trimmed(piece);
        const std::size_t nameEnd = skipMacroName(formal, 0);
        if (formal.empty() || !isMacroNameStart(formal[0])) {
            return std::nullopt;
        }
        Formal read{std::string(formal.substr(0, nameEnd)), std::nullopt};
        const std::string_view rest = trimmed(formal.substr(nameEnd));
        if (!rest.empty() && rest[0] != '=') {
            return std::nullopt;
        }
        if (!rest.empty()) {
            // "b = 4" stores "4", while "b =" stores an empty default, which is distinct from
            // having none.
            read.fallback = std::string(trimmed(rest.substr(1)));
        }
        formals.push_back(std::move(read));
    }
    return formals;
}

// The caller must supply an actual for each formal, since the index is not checked here. Inserted
// text is not scanned again, so a formal's name inside an actual stays as it is.
std::string substitute(const Macro& macro, const std::vector<std::string_view>& actuals) {
    const std::string_view body = macro.body;
    std::string result;
    result.reserve(body.size());
    bool joined = false; // whether a `` stands right before
    for (std::size_t i = 0; i < body.size();) {
        const char c = body[i];
        const bool afterJoin = joined;
        joined = false;
        if (c == '`' && i + 1 < body.size() && body[i + 1] == '`') {
            i += 2;
            joined = true;
        } else if (c == '\\') { // an escaped name runs to the next white space
            std::size_t end = i + 1;
            while (end < body.size() && !source_scan::isSpace(body[end])) {
                ++end;
            }
            result.append(body.substr(i, end - i));
            i = end;
        } else if (isMacroNameChar(c)) {
            // The whole run is taken as one word, so a formal x is not replaced inside "2x" or
            // "max".
            const std::size_t end = skipMacroName(body, i);
            const std::string_view word = body.substr(i, end - i);
            // A name right behind a backtick is a macro's, behind an apostrophe a number's digits ('hff); behind ``
            // it is a name of its own again.
            const bool free =
                isMacroNameStart(c) && (afterJoin || i == 0 || (body[i - 1] != '`' && body[i - 1] != '\''));
            const auto formal = std::find_if(macro.formals.begin(), macro.formals.end(),
                                             [&](const Formal& each) { return each.name == word; });
            if (free && formal != macro.formals.end()) {
                result.append(actuals[static_cast<std::size_t>(formal - macro.formals.begin())]);
            } else {
                result.append(word);
            }
            i = end;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

} // namespace ostrel::verilog
