#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "model/sources/Port.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/verilog/VerilogPortParser.h"

namespace ostrel {
inline void PrintTo(const Port& port, std::ostream* out) {
    *out << "{" << port.direction << " " << port.kind << " " << port.width << " " << port.name << "}";
}
inline void PrintTo(const PortWarning& warning, std::ostream* out) {
    *out << "{" << warning.port << ": " << warning.text << "}";
}
} // namespace ostrel

// Straightforward regular-expression readings of block sources, used to cross-check the hand-written scanners on
// small inputs, where the standard matcher is safe to run.
namespace ostrel_test {

struct ReferenceResult {
    std::string moduleName;
    std::vector<ostrel::Port> ports;
    std::string diagnostics;
    std::string problem;       // why the source is refused; empty when it is read
    bool undetermined = false; // the reference cannot tell what the source gives
};

// One pass over the text: at each place the first of a literal, a line comment or a block comment that matches there
// is taken; literals are kept, and each comment becomes a blank followed by the line breaks it holds.
inline std::string referenceBlankComments(const std::string& text, ostrel::source_scan::Quotes quotes) {
    const std::string literal = R"("(?:[^"\\\n\r]|\\(?:\r\n|[\s\S])?)*"?)";
    const std::string character = R"('(?:[^'\\\n\r]|\\(?:\r\n|[\s\S])?)*'?)";
    const std::string block = R"(/\*[\s\S]*?\*/)";
    const bool c = quotes == ostrel::source_scan::Quotes::DoubleAndSingle;
    const std::string line = c ? R"(//(?:\\(?:\r\n|[\n\r])|[^\n\r])*)" : R"(//[^\n\r]*)";
    const std::regex pieces(literal + (c ? "|" + character : std::string()) + "|" + line + "|" + block);
    std::string result;
    auto from = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pieces); it != std::sregex_iterator(); ++it) {
        const std::string piece = it->str();
        result.append(from, (*it)[0].first);
        if (!(piece.size() >= 2 && piece[0] == '/' && (piece[1] == '/' || piece[1] == '*'))) {
            result += piece;
        } else {
            result += ' ' + std::regex_replace(piece, std::regex(R"([^\n\r])"), "");
        }
        from = (*it)[0].second;
    }
    result.append(from, text.cend());
    return result;
}

// In a text whose comments are blanks, every literal keeps its quotes and line breaks, and the rest of it becomes
// blanks.
inline std::string referenceBlankLiteralContents(const std::string& text, ostrel::source_scan::Quotes quotes) {
    const std::string doubleOnly = R"((")((?:[^"\\\n\r]|\\(?:\r\n|[\s\S])?)*)("?))";
    const std::string character = R"((')((?:[^'\\\n\r]|\\(?:\r\n|[\s\S])?)*)('?))";
    const bool c = quotes == ostrel::source_scan::Quotes::DoubleAndSingle;
    const std::regex pieces(c ? doubleOnly + "|" + character : doubleOnly);
    std::string result;
    auto from = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pieces); it != std::sregex_iterator(); ++it) {
        const int group = (*it)[1].matched ? 1 : 4;
        result.append(from, (*it)[0].first);
        result += (*it)[group].str();
        result += std::regex_replace((*it)[group + 1].str(), std::regex(R"([^\n\r])"), " ");
        result += (*it)[group + 2].str();
        from = (*it)[0].second;
    }
    result.append(from, text.cend());
    return result;
}

inline std::vector<std::string> referenceWords(const std::string& text) {
    std::vector<std::string> result;
    const std::regex word(R"(\b\w+\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        result.push_back(it->str());
    }
    return result;
}

// The closing parenthesis of the group whose "(" is at `open`: the first ")" up to which the brackets of the text
// (escaped names left out) cancel out pair by pair; npos when there is none.
inline std::size_t referenceGroupEnd(const std::string& text, std::size_t open) {
    static const std::regex bracket(R"(\\\S*|[()\[\]{}])");
    static const std::regex pair(R"(\(\)|\[\]|\{\})");
    std::string brackets;
    for (auto it = std::sregex_iterator(text.begin() + static_cast<std::ptrdiff_t>(open), text.end(), bracket);
         it != std::sregex_iterator(); ++it) {
        const std::string found = it->str();
        if (found[0] == '\\') {
            continue;
        }
        brackets += found;
        if (found != ")") {
            continue;
        }
        std::string rest = brackets;
        for (std::string shorter; (shorter = std::regex_replace(rest, pair, "")) != rest;) {
            rest = shorter;
        }
        if (rest.empty()) {
            return open + static_cast<std::size_t>(it->position()) + 1;
        }
    }
    return std::string::npos;
}

// Blanks what the expression matches, its line breaks kept.
inline std::string referenceBlank(const std::string& text, const std::regex& what) {
    std::string result = text;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), what); it != std::sregex_iterator(); ++it) {
        for (std::size_t i = static_cast<std::size_t>(it->position());
             i < static_cast<std::size_t>(it->position() + it->length()); ++i) {
            result[i] = result[i] == '\n' || result[i] == '\r' ? result[i] : ' ';
        }
    }
    return result;
}

// One piece of a port declaration: its text and a letter for what it is (see referenceVerilog).
struct ReferenceToken {
    std::string text;
    char shape;
};

// The pieces of a port declaration, each a letter: D a direction, N a net type or var, V a vector type, F a type of
// its own width, S signed or unsigned, I a name (an escaped one, or a word only SystemVerilog reserves that ends the
// declaration), R a closed range and r one that is not, ( and { groups, 0 a number, : the scope operator, and any
// other character itself.
inline std::vector<ReferenceToken> referenceTokens(const std::string& piece) {
    static const std::regex token(R"(\s*(?:(\\\S+)|([A-Za-z_][\w$]*)|([0-9'][\w$'?]*)|(::)|([\s\S])))");
    const std::vector<std::string> nets = {"wire",  "wand",   "wor",   "tri",     "tri0",    "tri1", "triand",
                                           "trior", "trireg", "uwire", "supply0", "supply1", "var"};
    const std::vector<std::string> vectors = {"reg", "logic", "bit"};
    const std::vector<std::string> fixed = {"byte", "shortint",  "int",  "longint", "integer",
                                            "time", "shortreal", "real", "realtime"};
    const std::vector<std::string> svOnly = {"uwire",    "var", "logic",   "bit",      "byte",
                                             "shortint", "int", "longint", "shortreal"};
    const auto isIn = [](const std::vector<std::string>& words, const std::string& word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    std::vector<ReferenceToken> tokens;
    std::size_t pos = 0;
    while (true) {
        while (pos < piece.size() && std::isspace(static_cast<unsigned char>(piece[pos]))) {
            ++pos;
        }
        if (pos >= piece.size()) {
            break;
        }
        const char c = piece[pos];
        if (c == '(' || c == '[' || c == '{') {
            // A group runs to where its brackets of every kind balance, escaped names left out.
            int depth = 0;
            std::size_t end = pos;
            while (end < piece.size()) {
                const char d = piece[end++];
                if (d == '\\') {
                    while (end < piece.size() && !std::isspace(static_cast<unsigned char>(piece[end]))) {
                        ++end;
                    }
                    continue;
                }
                depth += (d == '(' || d == '[' || d == '{') ? 1 : (d == ')' || d == ']' || d == '}') ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            const char closer = c == '(' ? ')' : c == '[' ? ']' : '}';
            const bool closed = depth == 0 && piece[end - 1] == closer;
            tokens.push_back(
                {piece.substr(pos + 1, end - pos - (closed ? 2 : 1)), c == '[' ? (closed ? 'R' : 'r') : c});
            pos = end;
            continue;
        }
        std::smatch m;
        std::regex_search(piece.cbegin() + static_cast<std::ptrdiff_t>(pos), piece.cend(), m, token,
                          std::regex_constants::match_continuous);
        pos += static_cast<std::size_t>(m.length());
        if (m[1].matched) {
            tokens.push_back({m[1].str().substr(1), 'I'});
        } else if (m[2].matched) {
            const std::string word = m[2].str();
            char shape = 'I';
            if (word == "input" || word == "output" || word == "inout") {
                shape = 'D';
            } else if (word == "signed" || word == "unsigned") {
                shape = 'S';
            } else if (isIn(nets, word)) {
                shape = 'N';
            } else if (isIn(vectors, word)) {
                shape = 'V';
            } else if (isIn(fixed, word)) {
                shape = 'F';
            }
            tokens.push_back({word, shape});
        } else {
            tokens.push_back({m[0].str().substr(m[0].str().find_first_not_of(" \t\n\v\f\r")), m[3].matched ? '0'
                                                                                              : m[4].matched
                                                                                                  ? 'Q'
                                                                                                  : m[5].str()[0]});
        }
    }
    // A word that only SystemVerilog reserves names the port where it ends the declaration.
    if (!tokens.empty() && tokens.back().shape != 'I' && isIn(svOnly, tokens.back().text)) {
        tokens.back().shape = 'I';
    }
    return tokens;
}

// Reads a Verilog source without compiler directives by the parser's documented rules, with the standard matcher for
// the words and for the grammar of a port declaration. `rangeWidth(range, parameters)` evaluates a range text "[...]"
// with the module's parameter list "#(...)", empty when it has none (the hand-written parser's own arithmetic; not
// under test here).
template <typename RangeWidth> ReferenceResult referenceVerilog(const std::string& source, RangeWidth rangeWidth) {
    ReferenceResult result;
    const std::string text = referenceBlank(
        referenceBlankLiteralContents(referenceBlankComments(source, ostrel::source_scan::Quotes::Double),
                                      ostrel::source_scan::Quotes::Double),
        std::regex(R"(\(\*\s*[A-Za-z_\\][\s\S]*?\*\))"));
    static const std::regex word(R"(\\\S*|[\w$]+)");
    std::size_t at = std::string::npos;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        if (it->str() == "module" || it->str() == "macromodule") {
            at = static_cast<std::size_t>(it->position() + it->length());
            break;
        }
    }
    if (at == std::string::npos) {
        result.diagnostics = "Module not found in the provided code.\n";
        return result;
    }
    const auto skipSpace = [&](std::size_t from) {
        while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) {
            ++from;
        }
        return from;
    };
    // The name at a place: an escaped one runs to white space; with its length as written.
    const auto nameAt = [&](std::size_t from, std::size_t& length) {
        static const std::regex name(R"(\\(\S*)|[A-Za-z_][\w$]*)");
        std::smatch m;
        if (from >= text.size() || !std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(from), text.cend(), m,
                                                      name, std::regex_constants::match_continuous)) {
            length = 0;
            return std::string();
        }
        length = static_cast<std::size_t>(m.length());
        return m[1].matched ? m[1].str() : m[0].str();
    };
    const auto whatStands = [&](std::size_t from) {
        std::size_t length = 0;
        if (from >= text.size()) {
            return std::string("the end of the text");
        }
        const std::string name = nameAt(from, length);
        return "'" + text.substr(from, name.empty() ? 1 : std::min<std::size_t>(length, 40)) + "'";
    };
    std::size_t length = 0;
    at = skipSpace(at);
    std::string name = nameAt(at, length);
    if ((name == "automatic" || name == "static") && text[at] != '\\') {
        at = skipSpace(at + length);
        name = nameAt(at, length);
    }
    const auto stop = [&](const std::string& why) {
        result.moduleName = name;
        result.diagnostics += (name.empty() ? "The first module's header" : "The header of module " + name) +
                              " is not read: " + why + "\n";
        return result;
    };
    if (name.empty()) {
        return stop(whatStands(at) + " stands where the module's name should");
    }
    at = skipSpace(at + length);
    std::string parameters;
    std::string portText;
    if (at < text.size() && text[at] == '#') {
        const std::size_t open = skipSpace(at + 1);
        if (open >= text.size() || text[open] != '(') {
            return stop(whatStands(open) + " stands where its parameter list should begin");
        }
        const std::size_t close = referenceGroupEnd(text, open);
        if (close == std::string::npos) {
            return stop("its parameter list is not closed by its ')'");
        }
        parameters = text.substr(at, close - at);
        at = skipSpace(close);
    }
    if (at < text.size() && text[at] == '(') {
        const std::size_t close = referenceGroupEnd(text, at);
        if (close == std::string::npos) {
            return stop("its port list is not closed by its ')'");
        }
        portText = text.substr(at + 1, close - at - 2);
        at = skipSpace(close);
    }
    if (at >= text.size() || text[at] != ';') {
        return stop(whatStands(at) + " stands where ';' should end its header");
    }
    result.moduleName = name;

    std::vector<std::string> pieces;
    std::string current;
    int depth = 0;
    static const std::regex part(R"(\\\S*|[()\[\]{}]|,|[^\\()\[\]{},]+)");
    for (auto it = std::sregex_iterator(portText.begin(), portText.end(), part); it != std::sregex_iterator(); ++it) {
        const std::string piece = it->str();
        if (piece == "," && depth == 0) {
            pieces.push_back(current);
            current.clear();
            continue;
        }
        depth += piece == "(" || piece == "[" || piece == "{"   ? 1
                 : piece == ")" || piece == "]" || piece == "}" ? -1
                                                                : 0;
        current += piece;
    }
    if (!current.empty()) {
        pieces.push_back(current);
    }

    // [direction] [net types] [type] name [rest]; a type's name is followed by a package's scope or another name.
    static const std::regex declaration(
        R"(^(D?)(N*)(?:(V)S?([Rr]*)|(F)S?([Rr]*)|S([Rr]*)|([Rr]+)|(IQ(?:I[Rr]*)?|I[Rr]*(?=[IDNVFS])))?(.?)([\s\S]*)$)");
    const std::map<std::string, int64_t> ownWidths = {{"byte", 8},       {"shortint", 16}, {"int", 32},
                                                      {"longint", 64},   {"integer", 32},  {"time", 64},
                                                      {"shortreal", 32}, {"real", 64},     {"realtime", 64}};
    std::vector<std::string> log;
    std::size_t unmatched = 0;
    const auto unmatchedPiece = [&](const std::string& piece) {
        if (unmatched++ < 20) {
            log.push_back("Unmatched declaration: " + piece);
        }
    };
    bool havePrevious = false;
    ostrel::Port previous;
    bool bodyDeclares = false;
    for (const std::string& piece : pieces) {
        if (piece.find_first_not_of(" \t\n\v\f\r") == std::string::npos) {
            unmatchedPiece(piece);
            continue;
        }
        const std::vector<ReferenceToken> tokens = referenceTokens(piece);
        std::string shape;
        for (const ReferenceToken& token : tokens) {
            shape += token.shape;
        }
        std::smatch m;
        std::regex_match(shape, m, declaration);
        const std::size_t typeAt = static_cast<std::size_t>(m.position(2) + m.length(2));
        if (typeAt + 1 < shape.size() && std::string("IDNVFS").find(shape[typeAt]) != std::string::npos &&
            shape[typeAt + 1] == '.') {
            unmatchedPiece(piece); // an interface's port
            continue;
        }
        const bool typed =
            m.length(2) > 0 || m[3].matched || m[5].matched || m[7].matched || m[8].matched || m[9].matched;
        const bool listed = m.length(1) == 0 && !typed && !havePrevious;
        const std::string nameShape = m[10].str();
        if (nameShape != "I") {
            if (listed && (nameShape == "." || nameShape == "{")) {
                bodyDeclares = true;
                break;
            }
            unmatchedPiece(piece);
            continue;
        }
        if (listed) {
            bodyDeclares = true;
            break;
        }
        // The product of the widths of the ranges from token `first` on, `count` of them; 0 when one is not read.
        const auto product = [&](std::size_t first, std::size_t count) {
            __int128 width = 1;
            for (std::size_t i = first; i < first + count; ++i) {
                const int64_t factor = tokens[i].shape == 'R' ? rangeWidth("[" + tokens[i].text + "]", parameters) : 0;
                width = width * factor > INT64_MAX ? 0 : width * factor;
            }
            return static_cast<int64_t>(width);
        };
        ostrel::Port port;
        port.name = tokens[static_cast<std::size_t>(m.position(10))].text;
        for (std::size_t i = 0; i < static_cast<std::size_t>(m.position(10)); ++i) {
            if (tokens[i].shape == 'Q') {
                port.kind += "::"; // a package's type: "p::t"
            } else if (std::string("NVFI").find(tokens[i].shape) != std::string::npos) {
                port.kind += (port.kind.empty() || port.kind.ends_with("::") ? "" : " ") + tokens[i].text;
            }
        }
        if (m.length(1) == 0 && !typed) {
            port.direction = previous.direction;
            port.kind = previous.kind;
            port.width = previous.width;
        } else {
            port.direction = m.length(1) > 0 ? tokens[0].text : havePrevious ? previous.direction : "inout";
            const auto at = [&](int group) { return static_cast<std::size_t>(m.position(group)); };
            const auto count = [&](int group) { return static_cast<std::size_t>(m.length(group)); };
            port.width = m[3].matched   ? product(at(4), count(4))
                         : m[5].matched ? (count(6) > 0 ? 0 : ownWidths.at(tokens[at(5)].text))
                         : m[7].matched ? product(at(7), count(7))
                         : m[8].matched ? product(at(8), count(8))
                         : m[9].matched ? 0 // no type of the file
                                        : 1;
        }
        previous = port;
        havePrevious = true;
        const std::string rest = m[11].str();
        if (!rest.empty() && rest[0] != '=') {
            port.width = 0; // an array, or text after the name that is not read
        }
        result.ports.push_back(port);
    }
    if (bodyDeclares) {
        result.ports.clear();
        log.push_back("The ports of module " + name + " are declared in its body, which is not read");
    }
    for (const std::string& line : log) {
        result.diagnostics += line + "\n";
    }
    if (unmatched > 20) {
        result.diagnostics += "(" + std::to_string(unmatched - 20) + " more unmatched declarations not listed)\n";
    }
    return result;
}

// The enumerators of a port enumeration's body, as C reads them in the tokens the random sources are made of:
// names, each with no value or with one name, decimal number or character constant (no operator of C can be made
// of those tokens); false when the body is no enumerator list.
inline bool referenceEnumerators(const std::string& body, std::vector<std::string>& names) {
    static const std::regex enumerator(R"(^\s*([A-Za-z_]\w*)\s*(?:=\s*([A-Za-z_]\w*|[0-9]+|'[^'\n]+')\s*)?$)");
    std::vector<std::string> pieces(1);
    for (const char c : body) {
        if (c == ',') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    if (pieces.size() > 1 && std::all_of(pieces.back().begin(), pieces.back().end(), ::isspace)) {
        pieces.pop_back(); // a trailing comma
    }
    for (const std::string& piece : pieces) {
        std::smatch m;
        if (!std::regex_match(piece, m, enumerator) || m[1] == "enum" || m[2] == "enum") {
            return false;
        }
        names.push_back(m[1]);
    }
    return true;
}

// C block sources as C reads them, for sources made of a few tokens: "typedef enum [tag] { enumerators }" and its
// declarators, of which the one that is a type name alone names the enumeration. A source that refers to an
// enumeration by its tag alone ("typedef enum tag Name;") is left undetermined.
inline ReferenceResult referenceC(const std::string& source) {
    ReferenceResult result;
    // A backslash at the end of a line joins it to the next before anything else is read.
    const std::string spliced = std::regex_replace(source, std::regex(R"(\\[ \t\f\v]*(\r\n|\n|\r))"), "");
    const std::string text =
        referenceBlankLiteralContents(referenceBlankComments(spliced, ostrel::source_scan::Quotes::DoubleAndSingle),
                                      ostrel::source_scan::Quotes::DoubleAndSingle);
    // What is left of a block comment's opener outside literals was never closed.
    if (text.find("/*") != std::string::npos) {
        result.problem = "comment never closed";
        return result;
    }
    if (std::regex_search(text, std::regex(R"(\btypedef\s+enum\s+[A-Za-z_]\w*(?!\w)\s*(?:[^\s{]|$))"))) {
        result.undetermined = true;
        return result;
    }
    const std::regex enumeration(
        R"(\btypedef\s+enum(?:\s+[A-Za-z_]\w*)?\s*\{((?:(?!\btypedef\b)[^{};])*)\}([^{};]*);)");
    const std::regex typeName(R"(\b(AnalogInputs|DigitalInputs|AnalogOutputs|DigitalOutputs)\b)");
    const auto refuse = [&result](const char* why) {
        result.ports.clear();
        result.problem = why;
        return result;
    };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), enumeration); it != std::sregex_iterator(); ++it) {
        std::string type;
        std::stringstream declarators((*it)[2].str());
        for (std::string declarator; std::getline(declarators, declarator, ',');) {
            std::smatch named;
            if (!std::regex_search(declarator, named, typeName)) {
                continue;
            }
            if (!std::regex_match(declarator, std::regex(R"(\s*)" + named[1].str() + R"(\s*)")) ||
                (!type.empty() && type != named[1])) {
                return refuse("the enumeration is not named by one type name alone");
            }
            type = named[1];
        }
        if (type.empty()) {
            continue;
        }
        std::vector<std::string> names;
        if (!referenceEnumerators((*it)[1].str(), names)) {
            return refuse("the enumerators are not C");
        }
        const bool analog = type.rfind("Analog", 0) == 0;
        const bool input = type.find("Inputs") != std::string::npos;
        for (const std::string& name : names) {
            if (std::any_of(result.ports.begin(), result.ports.end(),
                            [&name](const ostrel::Port& port) { return port.name == name; })) {
                return refuse("a port declared twice");
            }
            result.ports.push_back(ostrel::Port{input ? "input" : "output", type, analog ? 32 : 1, name});
        }
    }
    if (result.ports.empty()) {
        result.diagnostics = "No valid enum port declarations found in the provided code.\n";
        result.problem = "no port enumeration";
    }
    return result;
}

} // namespace ostrel_test
