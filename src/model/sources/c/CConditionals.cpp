#include "model/sources/c/CConditionals.h"

#include <algorithm>
#include <vector>

#include "model/sources/SourceScanning.h"
#include "model/sources/c/CExpression.h"
#include "model/sources/c/CSourceText.h"
#include "model/sources/c/CTokens.h"

namespace ostrel::c_source {

namespace {

constexpr std::size_t npos = std::string_view::npos;
// How many tokens the expansions of all conditions of a file may read beyond one per byte of the file.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;

std::size_t skipLineBlanks(std::string_view text, std::size_t from) {
    while (from < text.size() && isLineBlank(text[from])) {
        ++from;
    }
    return from;
}

std::size_t skipIdentifier(std::string_view text, std::size_t from) {
    while (from < text.size() && isIdentifierChar(text[from])) {
        ++from;
    }
    return from;
}

// One #if, #ifdef or #ifndef and the groups that follow it up to its #endif.
struct Conditional {
    std::size_t at;             // where its directive stands
    std::string_view directive; // "if", "ifdef" or "ifndef"
    bool outerCompiled;         // whether the lines around it are compiled
    bool decided;               // whether a group of it was compiled, or none may be
    bool sawElse;
};

class DirectiveReader {
public:
    // Macros keep views into `text`, so the lines left out are blanked in a copy of it.
    DirectiveReader(std::string_view text, std::size_t sourceSize)
        : output(text), text(text), budget(sourceSize + kExpansionAllowance) {}

    // Reads every line; stops at the first problem.
    void read() {
        std::size_t line = 0;
        while (line < text.size() && problem.empty()) {
            const std::size_t end = std::min(text.find('\n', line), text.size());
            const std::size_t at = skipLineBlanks(text, line);
            const bool hash = at < end && text[at] == '#';
            const bool digraph = at + 1 < end && text[at] == '%' && text[at + 1] == ':';
            if (hash || digraph) {
                directive(at, at + (hash ? 1 : 2), end);
                blank(line, end);
            } else if (!compiled) {
                blank(line, end);
            } else if (!macros.empty()) {
                noteMacroUses(line, end);
            }
            line = end + 1;
        }
        if (problem.empty() && !open.empty()) {
            fail(open.back().at, "#" + std::string(open.back().directive) + " without #endif");
            problemFoundAt = text.size();
        }
    }

    std::string output;
    std::string problem;
    std::size_t problemAt = npos;      // where the line stands that the problem names
    std::size_t problemFoundAt = npos; // where the reading found it
    std::vector<std::size_t> macroUses;
    std::vector<std::size_t> includes;

private:
    void fail(std::size_t at, std::string why) {
        if (problem.empty()) {
            problem = std::move(why);
            problemAt = at;
            problemFoundAt = at;
        }
    }

    void noteMacroUses(std::size_t from, std::size_t to) {
        TokenReader reader(text.substr(from, to - from));
        while (const std::optional<Token> token = reader.next()) {
            if (token->kind == TokenKind::Identifier && macros.contains(token->text)) {
                macroUses.push_back(static_cast<std::size_t>(token->text.data() - text.data()));
            }
        }
    }

    void blank(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            output[i] = ' ';
        }
    }

    // The directive whose # stands at `at`, its name behind `afterHash`, its line ending at `end`.
    void directive(std::size_t at, std::size_t afterHash, std::size_t end) {
        const std::string_view line = text.substr(0, end);
        const std::size_t nameStart = skipLineBlanks(line, afterHash);
        const std::size_t nameEnd = skipIdentifier(line, nameStart);
        const std::string_view name = line.substr(nameStart, nameEnd - nameStart);
        const std::string_view rest = line.substr(nameEnd);
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            const bool holds = compiled && condition(at, name, rest);
            open.push_back({at, name, compiled, !compiled || holds, false});
            compiled = compiled && holds;
        } else if (name == "elif" || name == "elifdef" || name == "elifndef") {
            if (Conditional* group = innermost(at, name)) {
                if (group->sawElse) {
                    fail(at, "#" + std::string(name) + " after #else");
                    return;
                }
                // Once a group was compiled, the conditions behind it are not evaluated.
                compiled = !group->decided && condition(at, name, rest);
                group->decided = group->decided || compiled;
            }
        } else if (name == "else") {
            if (Conditional* group = innermost(at, name)) {
                if (group->sawElse) {
                    fail(at, "#else after #else");
                    return;
                }
                group->sawElse = true;
                compiled = !group->decided;
                group->decided = true;
            }
        } else if (name == "endif") {
            if (innermost(at, name) != nullptr) {
                compiled = open.back().outerCompiled;
                open.pop_back();
            }
        } else if (compiled) {
            otherDirective(at, name, rest);
        }
    }

    Conditional* innermost(std::size_t at, std::string_view name) {
        if (open.empty()) {
            fail(at, "#" + std::string(name) + " without #if");
            return nullptr;
        }
        return &open.back();
    }

    // Whether the condition of a compiled #if, #ifdef, #ifndef, #elif, #elifdef or #elifndef holds.
    bool condition(std::size_t at, std::string_view name, std::string_view rest) {
        if (name == "if" || name == "elif") {
            const ConditionValue value = evaluateCondition(rest, macros, budget);
            if (!value.problem.empty()) {
                fail(at, value.problem == "no condition"
                             ? "#" + std::string(name) + " has no condition"
                             : "cannot evaluate #" + std::string(name) + ": " + value.problem);
            }
            return value.isTrue;
        }
        const std::string_view macro = macroName(at, name, rest);
        return !macro.empty() && macros.contains(macro) == !name.ends_with("ndef");
    }

    // The macro name that `rest` of a directive begins with, or empty with a problem.
    std::string_view macroName(std::size_t at, std::string_view name, std::string_view rest) {
        const std::optional<Token> first = TokenReader(rest).next();
        if (!first || first->kind != TokenKind::Identifier) {
            fail(at, "#" + std::string(name) + " needs a macro name" +
                         (!first ? "" : ", not '" + std::string(first->text) + "'"));
            return {};
        }
        if (first->text == "defined" && (name == "define" || name == "undef")) {
            fail(at, "'defined' cannot be a macro name");
            return {};
        }
        return first->text;
    }

    // A directive other than a conditional in a compiled group; `rest` follows its name.
    void otherDirective(std::size_t at, std::string_view name, std::string_view rest) {
        if (name == "define") {
            define(at, rest);
        } else if (name == "undef") {
            const std::string_view macro = macroName(at, name, rest);
            if (!macro.empty()) {
                const auto found = macros.find(macro);
                if (found != macros.end()) {
                    macros.erase(found);
                }
            }
        } else if (name == "include" || name == "include_next" || name == "import") {
            includes.push_back(at);
        } else if (name == "error") {
            const std::size_t start = skipLineBlanks(rest, 0);
            std::size_t stop = rest.size();
            while (stop > start && isLineBlank(rest[stop - 1])) {
                --stop;
            }
            fail(at, "#error " + std::string(rest.substr(start, stop - start)));
        }
    }

    void define(std::size_t at, std::string_view rest) {
        const std::string_view macro = macroName(at, "define", rest);
        if (macro.empty()) {
            return;
        }
        // NAME( without a blank between takes arguments; NAME (x) stands for "(x)".
        const auto nameEnd = static_cast<std::size_t>(macro.data() + macro.size() - rest.data());
        Macro& entry = macros[std::string(macro)];
        entry.takesArguments = nameEnd < rest.size() && rest[nameEnd] == '(';
        entry.body = entry.takesArguments ? std::string_view() : rest.substr(nameEnd);
    }

    std::string_view text;
    std::size_t budget;
    Macros macros;
    std::vector<Conditional> open;
    bool compiled = true;
};

} // namespace

CompiledLines compiledLines(std::string_view source) {
    const CleanText clean = cleanText(source);
    DirectiveReader reader(clean.text, source.size());
    reader.read();
    std::size_t problemAt = reader.problemAt;
    std::string problem = reader.problem;
    // A comment never closed hides what stands behind it, an #endif as well.
    if (clean.unclosedComment != npos && (problem.empty() || clean.unclosedComment < reader.problemFoundAt)) {
        problemAt = clean.unclosedComment;
        problem = "comment never closed";
    }
    if (!problem.empty()) {
        return {{}, "Line " + std::to_string(sourceLineOf(source, problemAt)) + ": " + problem, {}, {}};
    }
    return {source_scan::blankLiteralContents(std::move(reader.output), source_scan::Quotes::DoubleAndSingle),
            {},
            std::move(reader.macroUses),
            std::move(reader.includes)};
}

} // namespace ostrel::c_source
