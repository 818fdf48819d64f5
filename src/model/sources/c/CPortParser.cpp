#include "model/sources/c/CPortParser.h"

#include <algorithm>
#include <array>
#include <deque>
#include <iostream>

#include "model/sources/SourceScanning.h"
#include "model/sources/c/CConditionals.h"
#include "model/sources/c/CMacros.h"

namespace ostrel {

namespace {

using c_source::ExpandedToken;
using c_source::TokenKind;

constexpr std::array<std::string_view, 4> kTypeNames = {"AnalogInputs", "DigitalInputs", "AnalogOutputs",
                                                        "DigitalOutputs"};
// How many tokens the expansions of the macros used outside directives may read beyond one per byte of the text.
constexpr std::size_t kExpansionAllowance = std::size_t{1} << 20;

bool isTypeName(std::string_view word) {
    return std::find(kTypeNames.begin(), kTypeNames.end(), word) != kTypeNames.end();
}

bool isWord(const ExpandedToken& token, std::string_view word) {
    return token.token.kind == TokenKind::Identifier && token.token.text == word;
}

// Braces, also as their digraphs.
bool opensBrace(const ExpandedToken& token) {
    return token.token.is("{") || token.token.is("<%");
}
bool closesBrace(const ExpandedToken& token) {
    return token.token.is("}") || token.token.is("%>");
}

// The words a token brings into an enumeration's body: every run of word characters, but none of what a literal holds
// between its quotes.
std::vector<std::string_view> wordsOf(const c_source::Token& token) {
    const std::size_t quote = token.text.find_first_of("\"'");
    return source_scan::words(quote == std::string_view::npos ? token.text : token.text.substr(0, quote));
}

// Finds the port enumerations of the compiled lines: "typedef enum {" then a body without braces, "}", one of the four
// type names and ";", as the compiler sees them once the macros that take no arguments are replaced by their texts.
class PortScanner {
public:
    explicit PortScanner(const c_source::CompiledLines& unit)
        : unit(unit), budget(unit.text.size() + kExpansionAllowance),
          tokens(
              unit.text, 0, [this](std::string_view name, std::size_t at) { return lookup(name, at); }, budget) {}

    void scan(std::vector<Port>& ports) {
        while (problem.empty()) {
            const std::optional<ExpandedToken> token = tokens.next();
            if (!token) {
                break;
            }
            take(*token, ports);
        }
        if (problem.empty() && !tokens.problem.empty()) {
            problem = unit.where(lastAt) + ": the macros used here expand too far to be read";
        }
    }

    std::string problem;

private:
    enum class Step { Outside, Typedef, Enum, Body, Closed, Named };

    // The enumeration being read: where its braces stand, its words, and what the reading cannot see of it.
    struct Enumeration {
        std::size_t openAt = 0;
        std::size_t closeAt = 0;
        std::string_view typeName;
        std::vector<std::string_view> words; // views into the text, the macros' texts or lineNumbers
        std::string call;
        std::size_t callAt = 0;
        bool afterTypedefEnum = false; // the body's last two tokens were "typedef enum"
        bool lastWasTypedef = false;
    };

    std::optional<c_source::Macro> lookup(std::string_view name, std::size_t at) {
        const c_source::Macro* macro = unit.macros.find(name, at);
        if (macro == nullptr) {
            return std::nullopt;
        }
        c_source::Macro found = *macro;
        if (found.isLine) {
            found.body = lineNumbers.emplace_back(std::to_string(unit.lineNumber(at)));
        }
        return found;
    }

    void take(const ExpandedToken& token, std::vector<Port>& ports) {
        lastAt = token.at;
        switch (step) {
        case Step::Outside:
            break;
        case Step::Typedef:
            if (isWord(token, "enum")) {
                step = Step::Enum;
                return;
            }
            break;
        case Step::Enum:
            if (opensBrace(token)) {
                open(token);
                return;
            }
            break;
        case Step::Body:
            body(token);
            return;
        case Step::Closed:
            if (token.token.kind == TokenKind::Identifier && isTypeName(token.token.text) && !token.call) {
                current.typeName = token.token.text;
                step = Step::Named;
                return;
            }
            if (token.call) {
                problem = unit.where(token.at) + ": the name of the enumeration's type comes from " +
                          std::string(token.token.text) + "(...), which is not expanded here";
                return;
            }
            break;
        case Step::Named:
            if (token.token.is(";")) {
                step = Step::Outside;
                add(ports);
                return;
            }
            break;
        }
        outside(token);
    }

    // A token that continues no port enumeration.
    void outside(const ExpandedToken& token) {
        step = Step::Outside;
        if (isWord(token, "typedef")) {
            step = Step::Typedef;
        } else if (token.call) {
            call(token, false);
        }
    }

    void open(const ExpandedToken& brace) {
        current = Enumeration{};
        current.openAt = brace.at;
        step = Step::Body;
    }

    void body(const ExpandedToken& token) {
        if (closesBrace(token)) {
            current.closeAt = token.at;
            step = Step::Closed;
        } else if (opensBrace(token)) {
            // No brace stands in an enumeration: this one may open the next, when "typedef enum" stands before it.
            if (current.afterTypedefEnum) {
                open(token);
            } else {
                step = Step::Outside;
            }
        } else if (token.call) {
            call(token, true);
            current.afterTypedefEnum = false;
            current.lastWasTypedef = false;
        } else {
            for (std::string_view word : wordsOf(token.token)) {
                current.words.push_back(word);
            }
            current.afterTypedefEnum = current.lastWasTypedef && isWord(token, "enum");
            current.lastWasTypedef = isWord(token, "typedef");
        }
    }

    // The use of a macro that takes arguments, which is not expanded: its arguments are passed over. Inside an
    // enumeration, the enumeration cannot be read if it declares ports; outside, the use cannot be read if the macro
    // or its arguments name one of the four types, since it may declare ports.
    void call(const ExpandedToken& name, bool inBody) {
        std::string_view named;
        if (const c_source::Macro* macro = unit.macros.find(name.token.text, name.at)) {
            named = typeNameIn(macro->body);
        }
        int depth = 0;
        while (const std::optional<ExpandedToken> token = tokens.raw()) {
            depth += token->token.is("(") ? 1 : token->token.is(")") ? -1 : 0;
            if (named.empty() && token->token.kind == TokenKind::Identifier && isTypeName(token->token.text)) {
                named = token->token.text;
            }
            if (depth == 0) {
                break;
            }
        }
        if (inBody) {
            if (current.call.empty()) {
                current.call = std::string(name.token.text);
                current.callAt = name.at;
            }
        } else if (!named.empty()) {
            problem = unit.where(name.at) + ": " + std::string(name.token.text) + "(...) names " + std::string(named) +
                      " and is not expanded here";
        }
    }

    static std::string_view typeNameIn(std::string_view text) {
        c_source::TokenReader reader(text);
        while (const std::optional<c_source::Token> token = reader.next()) {
            if (token->kind == TokenKind::Identifier && isTypeName(token->text)) {
                return token->text;
            }
        }
        return {};
    }

    // A port enumeration read to its end: its ports, or why the reading cannot see them all.
    void add(std::vector<Port>& ports) {
        const auto include =
            std::lower_bound(unit.unreadIncludes.begin(), unit.unreadIncludes.end(), current.openAt,
                             [](const c_source::UnreadInclude& unread, std::size_t at) { return unread.at < at; });
        const bool includeInside = include != unit.unreadIncludes.end() && include->at <= current.closeAt;
        const std::string typeName(current.typeName);
        if (includeInside && (current.call.empty() || include->at < current.callAt)) {
            problem = unit.where(include->at) + ": " + typeName + " takes enumerators from " +
                      unit.directiveOf(*include) + ", which is not read: " +
                      (include->why.empty() ? "system headers are not read here" : std::string(include->why));
            return;
        }
        if (!current.call.empty()) {
            problem = unit.where(current.callAt) + ": " + typeName + " uses the macro " + current.call +
                      ", which is not expanded here";
            return;
        }
        const bool analog = typeName.starts_with("Analog");
        const bool input = typeName.ends_with("Inputs");
        for (std::string_view word : current.words) {
            ports.push_back({input ? "input" : "output", typeName, analog ? 32 : 1, std::string(word)});
        }
    }

    const c_source::CompiledLines& unit;
    std::size_t budget;
    std::deque<std::string> lineNumbers; // the texts __LINE__ stood for
    c_source::MacroExpander tokens;
    Step step = Step::Outside;
    Enumeration current;
    std::size_t lastAt = 0;
};

} // namespace

CParser::CParser(const std::string& source, const IncludeReader& includes) {
    parse(source, includes);
}

void CParser::parse(const std::string& source, const IncludeReader& includes) {
    // Only the lines the compiler compiles declare ports, and nothing a string or character literal holds.
    const c_source::CompiledLines compiled = c_source::compiledLines(source, includes);
    if (!compiled.problem.empty()) {
        problem = compiled.problem;
        return;
    }
    std::vector<Port> found;
    PortScanner scanner(compiled);
    scanner.scan(found);
    if (!scanner.problem.empty()) {
        problem = std::move(scanner.problem);
        return;
    }
    // An included file that is not read may declare the ports that the source seems to lack.
    if (found.empty()) {
        const auto unread = std::find_if(compiled.unreadIncludes.begin(), compiled.unreadIncludes.end(),
                                         [](const c_source::UnreadInclude& include) { return !include.why.empty(); });
        if (unread != compiled.unreadIncludes.end()) {
            problem = compiled.where(unread->at) + ": " + compiled.directiveOf(*unread) + " is not read (" +
                      std::string(unread->why) + "), and no port enumeration is found without it";
            return;
        }
        std::cerr << "No valid enum port declarations found in the provided code." << std::endl;
    }
    for (Port& port : found) {
        (port.direction == "input" ? inputs : outputs).push_back(port);
        ports.push_back(std::move(port));
    }
}

} // namespace ostrel
