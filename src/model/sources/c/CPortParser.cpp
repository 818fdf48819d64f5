#include "model/sources/c/CPortParser.h"

#include <algorithm>
#include <array>
#include <deque>
#include <iostream>
#include <unordered_map>

#include "model/sources/c/CConditionals.h"
#include "model/sources/c/CConstantExpression.h"
#include "model/sources/c/CKeywords.h"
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

// The tokens that end an enumeration's body where the language allows none: the body was no enumerator list, and
// what follows is read anew ("typedef enum {" there may begin the enumeration that was meant).
bool endsBody(const ExpandedToken& token) {
    return opensBrace(token) || token.token.is(";") || isWord(token, "typedef");
}

bool isQualifier(const ExpandedToken& token) {
    return isWord(token, "const") || isWord(token, "volatile") || isWord(token, "restrict") ||
           isWord(token, "_Atomic") || isWord(token, "__const") || isWord(token, "__volatile__") ||
           isWord(token, "__restrict");
}

bool isAttribute(const ExpandedToken& token) {
    return isWord(token, "__attribute__") || isWord(token, "__attribute");
}

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// An enumeration as read: its enumerators, and what keeps them from being read as C reads them.
struct Enumeration {
    struct Name {
        std::string_view text; // a view into the text, the macros' texts or lineNumbers
        std::size_t at;
    };
    std::size_t openAt = 0;
    std::size_t closeAt = 0;
    std::vector<Name> names;
    Name last{};      // the enumerator read last
    std::string call; // the first use of a macro with arguments, which is not expanded
    std::size_t callAt = 0;
    std::string syntax; // the first thing in the body that is not C
    std::size_t syntaxAt = 0;
};

// What a typedef names: an enumeration read before it, or the tag of one whose enumerators are not (yet) read.
struct NamedEnumeration {
    const Enumeration* enumeration = nullptr;
    std::string_view tag;
};

// Finds the port enumerations of the compiled lines as the compiler reads them, once the macros that take no
// arguments are replaced by their texts: an enumeration "enum [tag] { enumerators }" that a typedef names by one of
// the four type names among its declarators, "typedef enum tag Name;" of an enumeration declared before, or
// "typedef other_t Name;" of a name that a typedef before gave such an enumeration. Each enumerator is one port; its
// value, a constant expression up to the next comma, gives none.
class PortScanner {
public:
    // With an allowance, the tokens that the macros' texts bring take from it too (see MacroExpander).
    PortScanner(const c_source::CompiledLines& unit, ReadingAllowance* allowance)
        : unit(unit), budget{unit.text.size() + kExpansionAllowance, allowance},
          tokens(
              unit.text, 0, [this](std::string_view name, std::size_t at) { return lookup(name, at); }, budget) {}

    void scan() {
        while (problem.empty()) {
            const std::optional<ExpandedToken> token = next();
            if (!token) {
                break;
            }
            outside(*token);
        }
        if (problem.empty() && !tokens.problem.empty()) {
            problem = unit.where(lastAt) + ": the macros used here expand too far to be read";
        }
        if (problem.empty()) {
            findRepeatedNames();
        }
    }

    std::string problem;
    std::vector<Port> ports;
    // Where an enumeration is tagged, not typedef'd, with one of the four type names; empty when none is.
    std::string tagOnly;

private:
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

    std::optional<ExpandedToken> next() {
        if (pending) {
            std::optional<ExpandedToken> token = std::move(pending);
            pending.reset();
            return token;
        }
        std::optional<ExpandedToken> token = tokens.next();
        if (token) {
            lastAt = token->at;
        }
        return token;
    }
    void putBack(const ExpandedToken& token) { pending = token; }
    void putBackPastAttributes(const ExpandedToken& attribute) {
        if (const std::optional<ExpandedToken> behind = pastAttributes(attribute)) {
            putBack(*behind);
        }
    }

    // A token outside any enumeration: "typedef", and the qualifiers and attributes that may stand between it and
    // "enum", are noted; "enum" begins an enumeration.
    void outside(const ExpandedToken& token) {
        if (isWord(token, "typedef")) {
            inTypedef = true;
            typedefCall = {};
        } else if (isWord(token, "enum")) {
            enumeration(token);
        } else if (token.call) {
            // What it stands for in a typedef may change what the typedef declares.
            if (inTypedef && typedefCall.text.empty()) {
                typedefCall = {token.token.text, token.at};
            }
            call(token, nullptr);
        } else if (inTypedef && isAttribute(token)) {
            putBackPastAttributes(token);
        } else if (inTypedef && token.token.kind == TokenKind::Identifier && !c_source::isKeyword(token.token.text)) {
            inTypedef = false;
            typedefOfName(token.token.text);
        } else if (inTypedef && c_source::isTypeWord(token.token) && !isQualifier(token)) {
            inTypedef = false;
            typedefOfType(token);
        } else if (!isQualifier(token)) {
            inTypedef = false;
        }
    }

    // Past "__attribute__((...))" and its kin, from `token` on; the first token behind them.
    std::optional<ExpandedToken> pastAttributes(std::optional<ExpandedToken> token) {
        while (token && isAttribute(*token)) {
            token = next();
            if (token && token->token.is("(")) {
                skipParenthesised();
                token = next();
            }
        }
        return token;
    }

    // Behind "(": past the matching ")".
    void skipParenthesised() {
        int depth = 1;
        while (depth > 0) {
            const std::optional<ExpandedToken> token = tokens.raw();
            if (!token) {
                return;
            }
            depth += token->token.is("(") ? 1 : token->token.is(")") ? -1 : 0;
        }
    }

    // Behind "enum".
    void enumeration(const ExpandedToken& keyword) {
        const bool named = inTypedef;
        inTypedef = false;
        std::optional<ExpandedToken> token = pastAttributes(next());
        std::string_view tag;
        if (token && token->token.kind == TokenKind::Identifier && !token->call) {
            tag = token->token.text;
            token = pastAttributes(next());
        }
        if (token && token->token.is(":")) { // a fixed underlying type
            do {
                token = next();
            } while (token && token->token.kind == TokenKind::Identifier && !token->call);
        }
        if (!token) {
            return;
        }
        if (!opensBrace(*token)) {
            putBack(*token);
            if (named && !tag.empty()) {
                declarators(taggedEnumeration(tag), {});
            }
            return;
        }
        Enumeration read;
        read.openAt = token->at;
        if (named && !typedefCall.text.empty()) {
            read.call = std::string(typedefCall.text);
            read.callAt = typedefCall.at;
        }
        if (!body(read)) {
            return;
        }
        // A typedef's enumeration is kept: a later typedef may name it by the name this one gives it.
        const Enumeration* kept = &read;
        if (!tag.empty() || named) {
            kept = &enumerations.emplace_back(std::move(read));
        }
        if (!tag.empty()) {
            tags[tag] = kept;
        }
        if (named) {
            declarators({kept, tag}, {});
        } else if (isTypeName(tag) && tagOnly.empty()) {
            tagOnly = unit.where(keyword.at) + ": enum " + std::string(tag) + " names the enumeration by a tag, " +
                      "which is not a type name of its own without typedef";
        }
    }

    // Reads an enumerator list to its closing brace; false when the text ends or the list is abandoned (an opening
    // brace, ";" or typedef stands in it, which is put back).
    bool body(Enumeration& read) {
        enum class Expect { FirstName, Name, Comma };
        Expect expect = Expect::FirstName;
        while (problem.empty()) {
            std::optional<ExpandedToken> token = next();
            if (!token) {
                return false;
            }
            if (closesBrace(*token)) {
                read.closeAt = token->at;
                if (expect == Expect::FirstName) {
                    noteSyntax(read, token->at, "the enumeration has no enumerator");
                }
                return true;
            }
            if (endsBody(*token)) {
                putBack(*token);
                return false;
            }
            if (token->call) {
                call(*token, &read);
                expect = Expect::Comma;
                continue;
            }
            switch (expect) {
            case Expect::FirstName:
            case Expect::Name:
                if (token->token.kind == TokenKind::Identifier && !isAttribute(*token) &&
                    !c_source::isKeyword(token->token.text)) {
                    // Past the most a side holds the enumeration is refused if it declares ports: only the place
                    // that says so is kept.
                    read.last = {token->token.text, token->at};
                    if (read.names.size() <= CParser::kMaxPortsPerSide) {
                        read.names.push_back(read.last);
                    }
                } else {
                    noteSyntax(read, token->at,
                               quoted(token->token.text) + " stands where an enumerator's name should");
                }
                expect = Expect::Comma;
                break;
            case Expect::Comma:
                if (token->token.is(",")) {
                    expect = Expect::Name;
                } else if (token->token.is("=")) {
                    value(read);
                } else if (isAttribute(*token)) {
                    putBackPastAttributes(*token);
                } else {
                    noteSyntax(read, token->at, "missing ',' before " + quoted(token->token.text));
                }
                break;
            }
        }
        return false;
    }

    // Behind an enumerator's "=": its value, a constant expression up to the next comma or the closing brace, which
    // are put back for the body. It gives no port.
    void value(Enumeration& read) {
        const std::size_t at = read.last.text.empty() ? lastAt : read.last.at;
        valueTokens.clear();
        int depth = 0;
        while (problem.empty()) {
            std::optional<ExpandedToken> token = next();
            if (!token) {
                break;
            }
            // No brace stands in a constant expression: a closing one ends the value even inside parentheses.
            if ((depth == 0 && token->token.is(",")) || closesBrace(*token) || endsBody(*token)) {
                putBack(*token);
                break;
            }
            if (token->call) {
                call(*token, &read);
                valueTokens.push_back(token->token); // stands for an operand
                continue;
            }
            depth += token->token.is("(") || token->token.is("[") ? 1 : 0;
            depth -= depth > 0 && (token->token.is(")") || token->token.is("]")) ? 1 : 0;
            valueTokens.push_back(token->token);
        }
        if (std::string why = c_source::constantExpressionProblem(valueTokens); !why.empty()) {
            noteSyntax(read, at,
                       "the value of " + std::string(read.last.text) + " is not a constant expression: " + why);
        }
    }

    static void noteSyntax(Enumeration& read, std::size_t at, std::string why) {
        if (read.syntax.empty()) {
            read.syntax = std::move(why);
            read.syntaxAt = at;
        }
    }

    NamedEnumeration taggedEnumeration(std::string_view tag) const {
        const auto found = tags.find(tag);
        return {found != tags.end() ? found->second : nullptr, tag};
    }

    // Behind "typedef other_t": what other_t names, if a typedef before named an enumeration so.
    void typedefOfName(std::string_view name) {
        const auto found = typedefs.find(name);
        if (found == typedefs.end()) {
            declarators({}, name);
        } else if (found->second.enumeration == nullptr) {
            // An enumeration named by its tag before its enumerators were read: they may be read by now.
            declarators(taggedEnumeration(found->second.tag), name);
        } else {
            declarators(found->second, name);
        }
    }

    // Behind "typedef" and the first keyword of a type that is no enumeration ("unsigned char", "struct point { ...
    // }"): the rest of the type, then its declarators, none of which may be one of the four type names.
    void typedefOfType(const ExpandedToken& first) {
        std::string written;
        std::optional<ExpandedToken> token = first;
        while (token && problem.empty()) {
            if (isAttribute(*token)) {
                token = pastAttributes(token);
                continue;
            }
            if (!c_source::isTypeWord(token->token) || isWord(*token, "enum")) {
                break;
            }
            if (!isQualifier(*token)) {
                written += (written.empty() ? "" : " ") + (isWord(*token, "struct") || isWord(*token, "union")
                                                               ? structure(*token)
                                                               : std::string(token->token.text));
            }
            token = next();
        }
        if (token) {
            putBack(*token);
        }
        if (problem.empty()) {
            declarators({}, written, true);
        }
    }

    // Behind "struct" or "union" in a typedef: its tag and its body, whose enumerations are read as anywhere else. The
    // type as written, its body left out ("struct point", "union { ... }").
    std::string structure(const ExpandedToken& keyword) {
        std::string written(keyword.token.text);
        std::optional<ExpandedToken> token = pastAttributes(next());
        if (token && token->token.kind == TokenKind::Identifier && !token->call && !c_source::isKeyword(token->token)) {
            written += " " + std::string(token->token.text);
            token = pastAttributes(next());
        }
        if (!token || !opensBrace(*token)) {
            if (token) {
                putBack(*token);
            }
            return written;
        }
        int depth = 1;
        while (problem.empty() && (token = next())) {
            if (opensBrace(*token)) {
                ++depth;
            } else if (closesBrace(*token)) {
                if (--depth == 0) {
                    break;
                }
            } else {
                outside(*token);
            }
        }
        inTypedef = false;
        return written + " { ... }";
    }

    // Behind the closing brace of a typedef's enumeration, behind "typedef enum tag", behind "typedef other_t" or
    // behind a type that is no enumeration: the declarators to ";". The one that is one of the four type names alone
    // names `named`; one that is another name alone is noted, for a later typedef may name the enumeration by it.
    // `specifier` is the name a typedef wrote for the enumeration ("other_t"), empty where it wrote "enum"; or, with
    // `noEnumeration`, the type it wrote with keywords ("unsigned char"), which gives none of the four type names a
    // port, and whose declarators are read as any other text is.
    void declarators(NamedEnumeration named, std::string_view specifier, bool noEnumeration = false) {
        std::string_view typeName;
        std::size_t typeAt = 0;
        int depth = 0;
        std::size_t words = 0;           // of the declarator being read
        std::string_view declaratorName; // its first word
        std::string_view declaratorType; // the same, when it is one of the four type names
        bool plain = true;               // nothing but parentheses before its name
        const auto endDeclarator = [&]() -> bool {
            if (plain && words == 1 && (named.enumeration != nullptr || !named.tag.empty())) {
                typedefs[declaratorName] = named;
            }
            if (declaratorType.empty()) {
            } else if (noEnumeration) {
                problem = unit.where(typeAt) + ": " + std::string(declaratorType) + " names " + std::string(specifier) +
                          ", which is not an enumeration";
            } else if (!plain || words != 1) {
                problem = unit.where(typeAt) + ": " + std::string(declaratorType) +
                          " is declared as a type made from the enumeration (a pointer, an array or a function), "
                          "not as the enumeration";
            } else if (!typeName.empty() && typeName != declaratorType) {
                problem = unit.where(typeAt) + ": one enumeration is named both " + std::string(typeName) + " and " +
                          std::string(declaratorType);
            } else {
                typeName = declaratorType;
            }
            words = 0;
            declaratorName = {};
            declaratorType = {};
            plain = true;
            return problem.empty();
        };
        while (problem.empty()) {
            std::optional<ExpandedToken> token = next();
            if (!token) {
                return;
            }
            if (opensBrace(*token) || closesBrace(*token)) {
                putBack(*token);
                return;
            }
            if (token->call && noEnumeration) {
                call(*token, nullptr);
                continue;
            }
            if (token->call) {
                problem = unit.where(token->at) + ": the name of the enumeration's type comes from " +
                          std::string(token->token.text) + "(...), which is not expanded here";
                return;
            }
            if (isAttribute(*token)) {
                putBackPastAttributes(*token);
                continue;
            }
            if (depth == 0 && (token->token.is(",") || token->token.is(";"))) {
                if (!endDeclarator() || token->token.is(",")) {
                    continue;
                }
                break;
            }
            depth += token->token.is("(") || token->token.is("[") ? 1 : 0;
            depth -= depth > 0 && (token->token.is(")") || token->token.is("]")) ? 1 : 0;
            if (isWord(*token, "const") || isWord(*token, "volatile")) {
                continue; // qualifies the type, whose enumerators stay the same
            }
            if (token->token.kind == TokenKind::Identifier) {
                // The declarator's name is its first word: those behind it (a function's parameters) name no type.
                if (words == 0) {
                    declaratorName = token->token.text;
                    if (isTypeName(declaratorName)) {
                        declaratorType = declaratorName;
                        typeAt = token->at;
                    }
                }
                ++words;
            } else if (!(token->token.is("(") && words == 0) && !(token->token.is(")") && words > 0)) {
                plain = false;
            }
        }
        if (!problem.empty() || typeName.empty()) {
            return;
        }
        if (named.enumeration == nullptr) {
            problem = unit.where(typeAt) + ": " + std::string(typeName) + " names " +
                      (named.tag.empty()
                           ? std::string(specifier) + ", which is not an enumeration declared before it"
                           : "enum " + std::string(named.tag) + ", whose enumerators are not declared before it");
            return;
        }
        add(*named.enumeration, typeName);
    }

    // The use of a macro that takes arguments, which is not expanded: its arguments are passed over. Inside an
    // enumeration, the enumeration cannot be read if it declares ports; outside, the use cannot be read if the macro
    // or its arguments name one of the four types, since it may declare ports.
    void call(const ExpandedToken& name, Enumeration* read) {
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
        if (read != nullptr) {
            if (read->call.empty()) {
                read->call = std::string(name.token.text);
                read->callAt = name.at;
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
    void add(const Enumeration& read, std::string_view type) {
        const auto include =
            std::lower_bound(unit.unreadIncludes.begin(), unit.unreadIncludes.end(), read.openAt,
                             [](const c_source::UnreadInclude& unread, std::size_t at) { return unread.at < at; });
        const bool includeInside = include != unit.unreadIncludes.end() && include->at <= read.closeAt;
        const std::string typeName(type);
        if (includeInside && (read.call.empty() || include->at < read.callAt)) {
            problem = unit.where(include->at) + ": " + typeName + " takes enumerators from " +
                      unit.directiveOf(*include) + ", which is not read: " +
                      (include->why.empty() ? "system headers are not read here" : std::string(include->why));
            return;
        }
        if (!read.call.empty()) {
            problem = unit.where(read.callAt) + ": " + typeName + " uses the macro " + read.call +
                      ", which is not expanded here";
            return;
        }
        if (!read.syntax.empty()) {
            problem = unit.where(read.syntaxAt) + ": " + typeName + " is not C: " + read.syntax;
            return;
        }
        const bool analog = typeName.starts_with("Analog");
        const bool input = typeName.ends_with("Inputs");
        std::size_t& side = input ? inputCount : outputCount;
        if (read.names.size() > CParser::kMaxPortsPerSide - side) {
            problem = unit.where(read.names[CParser::kMaxPortsPerSide - side].at) + ": more than " +
                      std::to_string(CParser::kMaxPortsPerSide) + (input ? " inputs" : " outputs") +
                      " are declared; a block's side on the board holds no more";
            return;
        }
        side += read.names.size();
        if (ports.capacity() < ports.size() + read.names.size()) {
            const std::size_t capacity = std::max(2 * ports.capacity(), ports.size() + read.names.size());
            ports.reserve(capacity);
            portsAt.reserve(capacity);
        }
        for (const Enumeration::Name& name : read.names) {
            ports.push_back({input ? "input" : "output", typeName, analog ? 32 : 1, std::string(name.text)});
            portsAt.push_back(name.at);
        }
    }

    // An enumerator is one name among all of them: the compiler refuses a second, in one enumeration or another.
    // Sorted in one block rather than hashed node by node, which costs an allocation per port.
    void findRepeatedNames() {
        std::vector<std::size_t> order(ports.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            const int compared = ports[a].name.compare(ports[b].name);
            return compared < 0 || (compared == 0 && a < b);
        });
        std::size_t repeated = 0;
        std::size_t first = ports.size(); // the earliest name declared again
        for (std::size_t k = 1; k < order.size(); ++k) {
            if (ports[order[k]].name == ports[order[k - 1]].name) {
                ++repeated;
                first = std::min(first, order[k]);
            }
        }
        if (repeated > 0) {
            problem = unit.where(portsAt[first]) + ": the port " + ports[first].name + " is declared more than once" +
                      (repeated > 1 ? " (and " + std::to_string(repeated - 1) + " more names are declared again)" : "");
        }
    }

    const c_source::CompiledLines& unit;
    c_source::ExpansionBudget budget;
    std::deque<std::string> lineNumbers; // the texts __LINE__ stood for
    c_source::MacroExpander tokens;
    std::optional<ExpandedToken> pending;
    bool inTypedef = false;
    Enumeration::Name typedefCall{};      // the first use of a macro with arguments in the typedef being read
    std::deque<Enumeration> enumerations; // those with a tag or a typedef
    std::unordered_map<std::string_view, const Enumeration*> tags;
    std::unordered_map<std::string_view, NamedEnumeration> typedefs; // the names typedefs gave enumerations
    std::vector<c_source::Token> valueTokens;
    std::vector<std::size_t> portsAt;
    std::size_t inputCount = 0;
    std::size_t outputCount = 0;
    std::size_t lastAt = 0;
};

} // namespace

CParser::CParser(const std::string& source, const IncludeReader& includes) {
    parse(source, includes);
}

void CParser::parse(const std::string& source, const IncludeReader& includes) {
    // Only the lines the compiler compiles declare ports, and nothing a string or character literal holds.
    const c_source::CompiledLines compiled = c_source::compiledLines(source, includes);
    ReadingAllowance* allowance = includes.readingAllowance();
    // What a reading whose allowance ended found is not used: nothing more is done for it.
    if (allowance != nullptr && allowance->hasEnded()) {
        return;
    }
    if (!compiled.problem.empty()) {
        problems.push_back(compiled.problem);
        return;
    }
    PortScanner scanner(compiled, allowance);
    scanner.scan();
    if (allowance != nullptr && allowance->hasEnded()) {
        return;
    }
    if (!scanner.problem.empty()) {
        problems.push_back(std::move(scanner.problem));
        return;
    }
    if (scanner.ports.empty()) {
        std::cerr << "No valid enum port declarations found in the provided code." << std::endl;
        // An included file that is not read may declare the ports that the source seems to lack.
        const auto unread = std::find_if(compiled.unreadIncludes.begin(), compiled.unreadIncludes.end(),
                                         [](const c_source::UnreadInclude& include) { return !include.why.empty(); });
        if (unread != compiled.unreadIncludes.end()) {
            problems.push_back(compiled.where(unread->at) + ": " + compiled.directiveOf(*unread) + " is not read (" +
                               std::string(unread->why) + "), and no port enumeration is found without it");
        } else if (!scanner.tagOnly.empty()) {
            problems.push_back(scanner.tagOnly);
        } else {
            problems.push_back(kNoPortEnumeration);
        }
        return;
    }
    ports = std::move(scanner.ports);
    const auto isInput = [](const Port& port) { return port.direction == "input"; };
    const auto inputCount = static_cast<std::size_t>(std::count_if(ports.begin(), ports.end(), isInput));
    inputs.reserve(inputCount);
    outputs.reserve(ports.size() - inputCount);
    for (const Port& port : ports) {
        (isInput(port) ? inputs : outputs).push_back(port);
    }
}

} // namespace ostrel
