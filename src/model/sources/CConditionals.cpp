/*
 * Walks a source line by line and overwrites with blanks what its conditionals surely exclude.
 * Each line is measured first, then a directive's name and remainder are cut out of it; a plain
 * number as the condition gives a certain answer, anything else counts as unknown. A stack with
 * one entry per open #if remembers what its #endif must restore, while one flag tells whether the
 * current line is kept. The text never changes its length, so offsets stay valid throughout.
 */
#include "model/sources/CConditionals.h"

#include <vector>

#include "model/sources/SourceScanning.h"

namespace ostrel::source_scan {

namespace {

enum class Condition { False, True, Unknown };

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Past the line at `from` and its line break; a backslash right before a break carries the line on.
std::size_t nextLine(std::string_view text, std::size_t from, bool continued) {
    while (true) {
        std::size_t end = from;
        while (end < text.size() && !isLineBreak(text[end])) {
            ++end;
        }
        if (end == text.size()) {
            return text.size();
        }
        const std::size_t past = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        // The test for end == 0 keeps the look at the character before the break inside a text
        // that opens with a line break.
        if (!continued || end == 0 || text[end - 1] != '\\') {
            return past;
        }
        from = past;
    }
}

std::string_view trimmed(std::string_view text) {
    const std::size_t start = skipSpace(text, 0);
    std::size_t end = text.size();
    while (end > start && (isSpace(text[end - 1]) || text[end - 1] == '\\')) {
        --end;
    }
    return text.substr(start, end - start);
}

// A condition that is a whole number, in parentheses or not, with or without a suffix: 0, 1, (0), 0x0, 1UL.
Condition conditionOf(std::string_view text) {
    text = trimmed(text);
    // Peels one pair per round, so ((0)) becomes 0. In (1)-(1) the outer characters are no pair,
    // but what remains, 1)-(1, holds a non-digit and ends as Unknown.
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = trimmed(text.substr(1, text.size() - 2));
    }
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == 'u' || text[end - 1] == 'U' || text[end - 1] == 'l' || text[end - 1] == 'L')) {
        --end;
    }
    std::string_view digits = text.substr(0, end);
    // More than two characters are needed, so a bare 0x is no hexadecimal number and its x makes
    // it Unknown. With 0x0 the prefix goes and the remaining 0 gives False.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    digits.remove_prefix(hex ? 2 : 0);
    if (digits.empty()) {
        return Condition::Unknown;
    }
    bool zero = true;
    for (const char c : digits) {
        const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) {
            return Condition::Unknown;
        }
        zero = zero && c == '0';
    }
    return zero ? Condition::False : Condition::True;
}

struct Group {
    bool outerActive; // whether the lines around the #if are read
    bool decided;     // whether a branch so far is taken for certain, so that the ones behind it are not
};

// Past the blanks at `from` that stay on its line.
std::size_t skipBlanks(std::string_view text, std::size_t from) {
    while (from < text.size() &&
           (text[from] == ' ' || text[from] == '\t' || text[from] == '\f' || text[from] == '\v')) {
        ++from;
    }
    return from;
}

// Overwrites in place and never resizes, which keeps the caller's view of the same string valid.
void blank(std::string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (!isLineBreak(text[i])) {
            text[i] = ' ';
        }
    }
}

} // namespace

std::string blankExcludedConditionals(std::string result) {
    const std::string_view text = result; // read a line before it is blanked
    std::vector<Group> groups;
    bool active = true;
    std::size_t line = 0;
    while (line < text.size()) {
        const std::size_t at = skipBlanks(text, line);
        const bool directive = at < text.size() && text[at] == '#';
        const std::size_t next = nextLine(text, line, directive);
        std::string_view name;
        std::string_view rest;
        if (directive) {
            const std::string_view lineText = text.substr(0, next);
            const std::size_t nameStart = skipBlanks(lineText, at + 1);
            const std::size_t nameEnd = skipWord(lineText, nameStart);
            name = lineText.substr(nameStart, nameEnd - nameStart);
            rest = lineText.substr(nameEnd);
        }
        bool conditional = true;
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            const Condition condition = name == "if" ? conditionOf(rest) : Condition::Unknown;
            // The outer state is saved before active changes. Inside an excluded group it is
            // false, so no branch of a nested #if can turn reading back on.
            groups.push_back({active, condition == Condition::True});
            active = active && condition != Condition::False;
        } else if (name == "elif" && !groups.empty()) {
            Group& group = groups.back();
            // For #if 0, #elif 1, #else: the first leaves decided false, the second is read and
            // sets it, so the #else is dropped. After an unknown #if, both it and the #elif 1 are
            // kept.
            const Condition condition = group.decided ? Condition::False : conditionOf(rest);
            active = group.outerActive && condition != Condition::False;
            group.decided = group.decided || condition == Condition::True;
        } else if (name == "else" && !groups.empty()) {
            Group& group = groups.back();
            active = group.outerActive && !group.decided;
            group.decided = true;
        } else if (name == "endif" && !groups.empty()) {
            active = groups.back().outerActive;
            groups.pop_back();
        } else {
            // Also reached by an #elif, #else or #endif without an open #if, which is then kept
            // like an ordinary line.
            conditional = false;
        }
        if (conditional || !active) {
            blank(result, line, next);
        }
        line = next;
    }
    return result;
}

} // namespace ostrel::source_scan
