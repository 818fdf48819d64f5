#include "model/sources/VerilogPortParser.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/Logger.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/VerilogParameters.h"
#include "model/sources/VerilogPreprocessor.h"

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
    if (declaration.direction.empty() || !isOneOf(declaration.direction, kDirections)) {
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

// A range's text without its brackets.
std::string_view inside(std::string_view range) {
    return range.size() >= 2 ? range.substr(1, range.size() - 2) : std::string_view();
}

} // namespace

VerilogParser::VerilogParser(const std::string& source) {
    parse(source);
}

void VerilogParser::parse(const std::string& source) {
    const std::string blanked = source_scan::blankLiteralContents(
        source_scan::blankComments(source, source_scan::Quotes::Double), source_scan::Quotes::Double);
    verilog::PreprocessedSource preprocessed = verilog::preprocess(blanked);
    scope.macroProblems = std::move(preprocessed.macroProblems);
    const std::string& text = preprocessed.text;
    const std::optional<ModuleHeader> header = findModuleHeader(text);
    if (!header) {
        log << WARNING << "Module not found in the provided code." << std::endl;
        return;
    }
    moduleName = std::string(header->name);
    verilog::readParameterList(header->parameterText, scope);
    UnmatchedReport unmatched;
    for (std::string_view piece : splitPorts(header->portText)) {
        if (!readDeclaration(piece)) {
            unmatched.add(piece);
        }
    }
    unmatched.log();
    rangeWidths.clear();
}

bool VerilogParser::readDeclaration(std::string_view piece) {
    const std::optional<Declaration> declaration = matchDeclaration(piece);
    if (!declaration) {
        return false;
    }
    int64_t width = declaration->typeWidth != 0 ? declaration->typeWidth : 1;
    std::string problem;
    if (declaration->range) {
        // Many ports of a header share one range, as [WIDTH-1:0]: each range is evaluated once.
        auto [known, added] = rangeWidths.try_emplace(std::string(inside(*declaration->range)));
        if (added) {
            known->second = verilog::rangeWidth(known->first, scope);
        }
        width = known->second.width.value_or(0);
        problem = known->second.problem;
    }
    for (std::string_view name : source_scan::words(declaration->names)) {
        addPort(Port{std::string(declaration->direction), declaration->kind, width, std::string(name)});
        if (!problem.empty()) {
            warnings.push_back({std::string(name), problem});
        }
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
    return verilog::rangeWidth(inside(range), scope).width.value_or(0);
}

} // namespace ostrel
