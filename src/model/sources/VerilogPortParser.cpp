#include "model/sources/VerilogPortParser.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "core/Logger.h"
#include "model/sources/SourceScanning.h"

namespace ostrel {

namespace {

using source_scan::isSpace;
using source_scan::isWord;
using source_scan::skipSpace;
using source_scan::skipWord;
using source_scan::startsWithAt;

constexpr std::size_t npos = std::string_view::npos;

// How much of the unmatched port pieces the one diagnostic line shows: a header of a million commas must not
// write a million lines on every load of its block.
constexpr std::size_t kListedPieces = 20;
constexpr std::size_t kListedPieceBytes = 200;

// The pieces that matched no declaration, gathered while the header is read and logged together at its end.
class UnmatchedReport {
public:
    void add(std::string_view piece) {
        if (count_++ >= kListedPieces) {
            return;
        }
        if (!text_.empty()) {
            text_ += '\n';
        }
        text_ += "Unmatched declaration: ";
        if (piece.size() > kListedPieceBytes) {
            text_.append(piece.substr(0, kListedPieceBytes));
            text_ += "... (" + std::to_string(piece.size() - kListedPieceBytes) + " more bytes)";
        } else {
            text_.append(piece);
        }
    }
    void log() const {
        if (count_ == 0) {
            return;
        }
        ostrel::log << WARNING << text_;
        if (count_ > kListedPieces) {
            ostrel::log << "\n(" << count_ - kListedPieces << " more unmatched declarations not listed)";
        }
        ostrel::log << std::endl;
    }

private:
    std::size_t count_ = 0;
    std::string text_;
};

// ")" followed by optional white space and then `next`.
template <char next> bool closesBefore(std::string_view text, std::size_t afterAnchor) {
    const std::size_t at = skipSpace(text, afterAnchor);
    return at < text.size() && text[at] == next;
}

struct ModuleHeader {
    std::string_view name;
    std::string_view parameterText;
    std::string_view portText;
};

// The first "module <name> [#( parameters )] ( ports ) ;" of the text. The parameter list ends at the first ")"
// that is followed by the port list's "(", the port list at the first ")" that is followed by ";".
std::optional<ModuleHeader> findModuleHeader(std::string_view text) {
    source_scan::AnchorFinder parameterEnd(text, ')', &closesBefore<'('>);
    source_scan::AnchorFinder portEnd(text, ')', &closesBefore<';'>);
    std::size_t from = 0;
    while (true) {
        const std::size_t start = text.find("module", from);
        if (start == npos) {
            return std::nullopt;
        }
        from = start + 1;
        if (start > 0 && isWord(text[start - 1])) {
            continue;
        }
        const std::size_t nameStart = skipSpace(text, start + 6);
        if (nameStart == start + 6) {
            continue;
        }
        const std::size_t nameEnd = skipWord(text, nameStart);
        if (nameEnd == nameStart) {
            continue;
        }
        ModuleHeader header;
        header.name = text.substr(nameStart, nameEnd - nameStart);
        std::size_t at = skipSpace(text, nameEnd);
        if (at < text.size() && text[at] == '#') {
            const std::size_t open = skipSpace(text, at + 1);
            if (open >= text.size() || text[open] != '(') {
                continue;
            }
            const std::size_t close = parameterEnd.find(open + 1);
            if (close == npos) {
                continue;
            }
            header.parameterText = text.substr(open + 1, close - open - 1);
            at = skipSpace(text, close + 1);
        }
        if (at >= text.size() || text[at] != '(') {
            continue;
        }
        const std::size_t close = portEnd.find(at + 1);
        if (close == npos) {
            continue;
        }
        header.portText = text.substr(at + 1, close - at - 1);
        return header;
    }
}

// Decimal text to a 32-bit integer as a string-to-int conversion reads it: leading white space, an optional sign,
// then digits up to the first other character. No digits, or a number out of range, gives 0.
int32_t leadingInt(std::string_view text) {
    std::size_t i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        return 0;
    }
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{1} << 31) {
            return 0;
        }
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(value);
}

bool isValueChar(char c) {
    return isWord(c) || isSpace(c) || c == '+' || c == '-' || c == '*' || c == '/';
}

// Splits the port list at commas outside parentheses and square brackets. A trailing empty piece is dropped.
std::vector<std::string_view> splitPorts(std::string_view text) {
    std::vector<std::string_view> pieces;
    int64_t depth = 0;
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            pieces.push_back(text.substr(pieceStart, i - pieceStart));
            pieceStart = i + 1;
        }
    }
    if (pieceStart < text.size()) {
        pieces.push_back(text.substr(pieceStart));
    }
    return pieces;
}

// A type keyword a port may be declared with, the width in bits of its type where the type has one of its own (0
// where the width comes from a range, or is one bit), and whether Verilog-2001 leaves the word free as a name.
struct TypeKeyword {
    std::string_view word;
    int64_t width;
    bool verilogName;
};

// The net types, the variable keyword and the data types of Verilog and SystemVerilog ports, as in
// "input wire logic [7:0] a", "input bit valid_i" or "inout tri scl".
constexpr std::array<TypeKeyword, 25> kTypeKeywords = {{
    {"wire", 0, false},      {"wand", 0, false},     {"wor", 0, false},       {"tri", 0, false},
    {"tri0", 0, false},      {"tri1", 0, false},     {"triand", 0, false},    {"trior", 0, false},
    {"trireg", 0, false},    {"uwire", 0, true},     {"supply0", 0, false},   {"supply1", 0, false},
    {"var", 0, true},        {"reg", 0, false},      {"logic", 0, true},      {"bit", 0, true},
    {"byte", 8, true},       {"shortint", 16, true}, {"int", 32, true},       {"longint", 64, true},
    {"integer", 32, false},  {"time", 64, false},    {"shortreal", 32, true}, {"real", 64, false},
    {"realtime", 64, false},
}};
constexpr std::array<std::string_view, 3> kDirections = {"input", "output", "inout"};
constexpr std::array<std::string_view, 2> kSignings = {"signed", "unsigned"};

const TypeKeyword* typeKeyword(std::string_view word) {
    for (const TypeKeyword& keyword : kTypeKeywords) {
        if (keyword.word == word) {
            return &keyword;
        }
    }
    return nullptr;
}

template <std::size_t n> bool isOneOf(std::string_view word, const std::array<std::string_view, n>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The whole word that starts at `at`; empty when none does.
std::string_view wordAt(std::string_view text, std::size_t at) {
    return text.substr(at, skipWord(text, at) - at);
}

// Whether the word at `at` of the piece names a port: a keyword does not, except a type word that Verilog-2001
// leaves free when a comma, a closing parenthesis or the end of the piece follows it ("input [7:0] byte").
bool namesPort(std::string_view piece, std::size_t at) {
    const std::string_view word = wordAt(piece, at);
    if (isOneOf(word, kDirections) || isOneOf(word, kSignings)) {
        return false;
    }
    const TypeKeyword* type = typeKeyword(word);
    if (type == nullptr) {
        return true;
    }
    if (!type->verilogName) {
        return false;
    }
    const std::size_t next = skipSpace(piece, at + word.size());
    return next == piece.size() || piece[next] == ',' || piece[next] == ')';
}

bool isNameListChar(char c) {
    return isWord(c) || isSpace(c) || c == ',';
}

struct Declaration {
    std::string_view direction;
    std::string kind;      // the type keywords as written, one blank apart; empty when none is written
    int64_t typeWidth = 0; // of the last type written that has a width of its own; 0 when none has
    std::optional<std::string_view> range;
    std::string_view names;
};

// Reads one port piece as: optional white space, a direction, any number of type keywords, "signed" or "unsigned",
// one range "[...]" that is not empty, and the name list, each part but the direction optional and white space
// between them optional. Keywords are whole words, so "input reg_we" declares reg_we, and a type word that names the
// port (see namesPort) ends the types. The name list is the rest of the piece, white space included: not empty, only
// words, white space and commas, and each of its words names a port.
// Nothing when the piece is no declaration.
std::optional<Declaration> matchDeclaration(std::string_view piece) {
    Declaration declaration;
    std::size_t pos = skipSpace(piece, 0);
    declaration.direction = wordAt(piece, pos);
    if (!isOneOf(declaration.direction, kDirections)) {
        return std::nullopt;
    }
    pos += declaration.direction.size();
    for (std::size_t at = skipSpace(piece, pos); const TypeKeyword* type = typeKeyword(wordAt(piece, at));
         at = skipSpace(piece, pos)) {
        if (namesPort(piece, at)) {
            break;
        }
        if (!declaration.kind.empty()) {
            declaration.kind += ' ';
        }
        declaration.kind += type->word;
        declaration.typeWidth = type->width != 0 ? type->width : declaration.typeWidth;
        pos = at + type->word.size();
    }
    if (const std::size_t at = skipSpace(piece, pos); isOneOf(wordAt(piece, at), kSignings)) {
        pos = skipWord(piece, at);
    }
    if (const std::size_t at = skipSpace(piece, pos); at < piece.size() && piece[at] == '[') {
        const std::size_t close = piece.find(']', at + 1);
        if (close != npos && close > at + 1) {
            declaration.range = piece.substr(at, close + 1 - at);
            pos = close + 1;
        }
    }
    declaration.names = piece.substr(pos);
    if (declaration.names.empty() ||
        !std::all_of(declaration.names.begin(), declaration.names.end(), &isNameListChar)) {
        return std::nullopt;
    }
    for (std::string_view name : source_scan::words(declaration.names)) {
        if (!namesPort(piece, static_cast<std::size_t>(name.data() - piece.data()))) {
            return std::nullopt;
        }
    }
    return declaration;
}

struct BoundReader {
    std::string_view text;
    std::size_t at = 0;

    // An optional sign and decimal digits; nothing left (or a lone sign at the end) reads as 0.
    std::optional<int32_t> number() {
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        if (at >= text.size()) {
            return 0;
        }
        if (text[at] < '0' || text[at] > '9') {
            return std::nullopt;
        }
        int64_t magnitude = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            magnitude = magnitude * 10 + (text[at] - '0');
            if (magnitude > int64_t{1} << 31) {
                return std::nullopt;
            }
        }
        const int64_t value = negative ? -magnitude : magnitude;
        if (value > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<int32_t>(value);
    }
};

int32_t wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Strictly left to right, no precedence, 32-bit wrapping arithmetic; nullopt on any error.
std::optional<int32_t> evaluateLeftToRight(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    BoundReader reader{text};
    std::optional<int32_t> result = reader.number();
    if (!result) {
        return std::nullopt;
    }
    while (reader.at < text.size()) {
        const char op = text[reader.at++];
        if (op != '+' && op != '-' && op != '*' && op != '/') {
            return std::nullopt; // unsupported operator
        }
        const std::optional<int32_t> operand = reader.number();
        if (!operand) {
            return std::nullopt;
        }
        const int64_t a = *result;
        const int64_t b = *operand;
        switch (op) {
        case '+':
            result = wrap(a + b);
            break;
        case '-':
            result = wrap(a - b);
            break;
        case '*':
            result = wrap(a * b);
            break;
        default:
            if (b == 0 || a / b > std::numeric_limits<int32_t>::max()) {
                return std::nullopt;
            }
            result = static_cast<int32_t>(a / b);
            break;
        }
    }
    return result;
}

} // namespace

VerilogParser::VerilogParser(const std::string& source) {
    parse(source);
}

void VerilogParser::parse(const std::string& source) {
    const std::string text = source_scan::blankComments(source, source_scan::Quotes::Double);
    const std::optional<ModuleHeader> header = findModuleHeader(text);
    if (!header) {
        log << WARNING << "Module not found in the provided code." << std::endl;
        return;
    }
    moduleName = std::string(header->name);
    if (!header->parameterText.empty()) {
        readParameters(header->parameterText);
    }
    UnmatchedReport unmatched;
    for (std::string_view piece : splitPorts(header->portText)) {
        if (!readDeclaration(piece)) {
            unmatched.add(piece);
        }
    }
    unmatched.log();
}

// Every "parameter <name> = <value>" of the header's parameter list; the value runs over words, white space and
// the four operators, and only its leading integer counts.
void VerilogParser::readParameters(std::string_view text) {
    std::size_t from = 0;
    while (true) {
        const std::size_t keyword = text.find("parameter", from);
        if (keyword == npos) {
            break;
        }
        from = keyword + 1;
        const std::size_t nameStart = skipSpace(text, keyword + 9);
        if (nameStart == keyword + 9) {
            continue;
        }
        const std::size_t nameEnd = skipWord(text, nameStart);
        if (nameEnd == nameStart) {
            continue;
        }
        const std::size_t equals = skipSpace(text, nameEnd);
        if (equals >= text.size() || text[equals] != '=') {
            continue;
        }
        const std::size_t valueStart = skipSpace(text, equals + 1);
        std::size_t valueEnd = valueStart;
        while (valueEnd < text.size() && isValueChar(text[valueEnd])) {
            ++valueEnd;
        }
        std::string_view value;
        if (valueEnd > valueStart) {
            value = text.substr(valueStart, valueEnd - valueStart);
        } else if (valueStart > equals + 1) {
            value = text.substr(valueStart - 1, 1); // only white space stands behind the equals sign
        } else {
            continue;
        }
        parameters[std::string(text.substr(nameStart, nameEnd - nameStart))] = leadingInt(value);
        from = valueEnd;
    }

    for (const auto& [name, value] : parameters) {
        substitutionOrder.emplace_back(name, std::to_string(value));
        longestName = std::max(longestName, name.size());
    }
    std::sort(substitutionOrder.begin(), substitutionOrder.end(), [](const auto& a, const auto& b) {
        return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
    });
    for (std::size_t i = 0; i < substitutionOrder.size(); ++i) {
        substitutionIndex.emplace(substitutionOrder[i].first, i);
    }
}

bool VerilogParser::readDeclaration(std::string_view piece) {
    const std::optional<Declaration> declaration = matchDeclaration(piece);
    if (!declaration) {
        return false;
    }
    int64_t width = declaration->typeWidth != 0 ? declaration->typeWidth : 1;
    if (declaration->range) {
        width = evaluateRange(std::string(*declaration->range));
    }
    for (std::string_view name : source_scan::words(declaration->names)) {
        addPort(Port{std::string(declaration->direction), declaration->kind, width, std::string(name)});
    }
    return true;
}

void VerilogParser::addPort(Port port) {
    ports.push_back(port);
    if (port.direction == "input") {
        inputs.push_back(std::move(port));
    } else if (port.direction == "output") {
        outputs.push_back(std::move(port));
    } else {
        inouts.push_back(std::move(port));
    }
}

int64_t VerilogParser::evaluateRange(const std::string& range) const {
    const std::string_view inner =
        range.size() >= 2 ? std::string_view(range).substr(1, range.size() - 2) : std::string_view();
    const std::size_t colon = inner.find(':');
    if (colon == npos) {
        return 1;
    }
    const int64_t a = evaluateBound(inner.substr(0, colon));
    const int64_t b = evaluateBound(inner.substr(colon + 1));
    return a < b ? wrap(b - a + 1) : wrap(a - b + 1);
}

int32_t VerilogParser::evaluateBound(std::string_view raw) const {
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        if (!isSpace(c)) {
            text.push_back(c);
        }
    }
    if (!substituteParameters(text)) {
        return 0;
    }
    return evaluateLeftToRight(text).value_or(0);
}

// Replaces every occurrence of each parameter name, in substitution order, by the parameter's decimal value.
// Looks only at the parameters whose names occur, so many parameters and many ranges stay cheap, and gives up
// (false) when the text keeps growing, which only names made of digits can cause.
bool VerilogParser::substituteParameters(std::string& text) const {
    const std::size_t limit = 11 * text.size() + 256;
    std::size_t next = 0;
    while (next < substitutionOrder.size()) {
        std::size_t found = npos;
        const std::size_t maxLength = std::min(longestName, text.size());
        if (text.size() * maxLength < substitutionOrder.size() - next) {
            const std::string_view view = text;
            for (std::size_t start = 0; start < view.size(); ++start) {
                for (std::size_t length = 1; length <= maxLength && start + length <= view.size(); ++length) {
                    const auto it = substitutionIndex.find(view.substr(start, length));
                    if (it != substitutionIndex.end() && it->second >= next && it->second < found) {
                        found = it->second;
                    }
                }
            }
        } else {
            for (std::size_t i = next; i < substitutionOrder.size(); ++i) {
                if (text.find(substitutionOrder[i].first) != npos) {
                    found = i;
                    break;
                }
            }
        }
        if (found == npos) {
            return true;
        }
        const auto& [name, value] = substitutionOrder[found];
        std::string replaced;
        std::size_t from = 0;
        for (std::size_t at = text.find(name); at != npos; at = text.find(name, from)) {
            replaced.append(text, from, at - from);
            replaced.append(value);
            from = at + name.size();
        }
        replaced.append(text, from);
        text = std::move(replaced);
        if (text.size() > limit) {
            return false;
        }
        next = found + 1;
    }
    return true;
}

} // namespace ostrel
