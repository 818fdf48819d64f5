#include "model/sources/c/CPortParser.h"

#include <algorithm>
#include <array>
#include <iostream>

#include "model/sources/SourceScanning.h"
#include "model/sources/c/CConditionals.h"
#include "model/sources/c/CSourceText.h"

namespace ostrel {

namespace {

using source_scan::skipSpace;
using source_scan::startsWithAt;

constexpr std::size_t npos = std::string_view::npos;
constexpr std::array<std::string_view, 4> kTypeNames = {"AnalogInputs", "DigitalInputs", "AnalogOutputs",
                                                        "DigitalOutputs"};

// The type name that follows a closing brace (after optional white space), or empty.
std::string_view typeNameAt(std::string_view text, std::size_t at) {
    for (std::string_view name : kTypeNames) {
        if (startsWithAt(text, at, name)) {
            return name;
        }
    }
    return {};
}

// "}" followed by white space, one of the four type names, white space and ";".
bool closesPortEnumeration(std::string_view text, std::size_t afterBrace) {
    const std::size_t at = skipSpace(text, afterBrace);
    const std::string_view name = typeNameAt(text, at);
    if (name.empty()) {
        return false;
    }
    const std::size_t semicolon = skipSpace(text, at + name.size());
    return semicolon < text.size() && text[semicolon] == ';';
}

// The first of `positions` (ascending) inside [from, to), or npos.
std::size_t firstWithin(const std::vector<std::size_t>& positions, std::size_t from, std::size_t to) {
    const auto found = std::lower_bound(positions.begin(), positions.end(), from);
    return found != positions.end() && *found < to ? *found : npos;
}

// Why the body of a port enumeration between `from` and `to` does not itself say its enumerators, naming the line, or
// empty: a macro the compiler would replace by its text, or an #include whose file would add to it.
std::string bodyProblem(const std::string& source, const c_source::CompiledLines& compiled, std::size_t from,
                        std::size_t to, std::string_view typeName) {
    const auto lineOf = [&](std::size_t at) {
        return "Line " + std::to_string(c_source::sourceLineOf(source, at)) + ": " + std::string(typeName);
    };
    if (const std::size_t use = firstWithin(compiled.macroUses, from, to); use != npos) {
        const std::string_view text = compiled.text;
        const std::size_t end =
            std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(use), text.end(), c_source::isIdentifierChar) -
            text.begin();
        return lineOf(use) + " uses the macro " + std::string(text.substr(use, end - use)) +
               ", which is not expanded here";
    }
    if (const std::size_t include = firstWithin(compiled.includes, from, to); include != npos) {
        return lineOf(include) + " takes enumerators from an #include, which is not read here";
    }
    return {};
}

} // namespace

CParser::CParser(const std::string& source) {
    parse(source);
}

void CParser::parse(const std::string& source) {
    // Only the lines the compiler compiles declare ports, and nothing a string or character literal holds.
    c_source::CompiledLines compiled = c_source::compiledLines(source);
    if (!compiled.problem.empty()) {
        problem = std::move(compiled.problem);
        return;
    }
    const std::string_view text = compiled.text;
    // Each body is the shortest text up to a closing brace that names one of the four types, so an enumeration of
    // another type in front of a port enumeration is read as part of its body.
    source_scan::AnchorFinder bodyEnd(text, '}', &closesPortEnumeration);
    std::size_t from = 0;
    while (true) {
        const std::size_t keyword = text.find("typedef", from);
        if (keyword == npos) {
            break;
        }
        from = keyword + 1;
        if (keyword > 0 && source_scan::isWord(text[keyword - 1])) {
            continue; // the end of a longer word
        }
        const std::size_t enumAt = skipSpace(text, keyword + 7);
        if (enumAt == keyword + 7 || !startsWithAt(text, enumAt, "enum")) {
            continue;
        }
        const std::size_t brace = skipSpace(text, enumAt + 4);
        if (brace >= text.size() || text[brace] != '{') {
            continue;
        }
        const std::size_t close = bodyEnd.find(brace + 1);
        if (close == npos) {
            continue;
        }
        const std::size_t nameAt = skipSpace(text, close + 1);
        const std::string_view typeName = typeNameAt(text, nameAt);
        if (std::string why = bodyProblem(source, compiled, brace, close, typeName); !why.empty()) {
            problem = std::move(why);
            ports.clear();
            inputs.clear();
            outputs.clear();
            return;
        }
        addEnumeration(text.substr(brace + 1, close - brace - 1), typeName);
        from = skipSpace(text, nameAt + typeName.size()) + 1;
    }
    if (ports.empty()) {
        std::cerr << "No valid enum port declarations found in the provided code." << std::endl;
    }
}

void CParser::addEnumeration(std::string_view body, std::string_view typeName) {
    const bool analog = typeName.starts_with("Analog");
    const bool input = typeName.ends_with("Inputs");
    for (std::string_view word : source_scan::words(body)) {
        Port port{input ? "input" : "output", std::string(typeName), analog ? 32 : 1, std::string(word)};
        ports.push_back(port);
        (input ? inputs : outputs).push_back(std::move(port));
    }
}

} // namespace ostrel
