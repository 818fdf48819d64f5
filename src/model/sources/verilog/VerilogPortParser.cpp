#include "model/sources/verilog/VerilogPortParser.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "core/Logger.h"
#include "model/sources/SourceScanning.h"
#include "model/sources/verilog/VerilogDeclarationLexer.h"
#include "model/sources/verilog/VerilogFileScope.h"
#include "model/sources/verilog/VerilogModuleHeader.h"
#include "model/sources/verilog/VerilogParameters.h"

namespace ostrel {

namespace {

using source_scan::isSpace;
using verilog::DeclarationLexer;
using verilog::DeclarationToken;
using verilog::Piece;
using verilog::TypeKeyword;
using verilog::TypeWidth;

// How much of the unmatched port pieces the one diagnostic line shows: a header of a million commas must not
// write a million lines on every load of its block.
constexpr std::size_t kListedPieces = 20;
constexpr std::size_t kListedPieceBytes = 200;
// How much of a declaration a message quotes.
constexpr std::size_t kQuotedBytes = 60;

// Splits the port list at commas outside parentheses, brackets and braces; an escaped name, which runs to the next
// white space, may hold any of them. A trailing empty piece is dropped.
std::vector<std::string_view> splitPorts(std::string_view text) {
    std::vector<std::string_view> pieces = source_scan::splitAtOuterCommas(text, source_scan::Backslash::EscapesName);
    if (pieces.back().empty()) {
        pieces.pop_back();
    }
    return pieces;
}

constexpr std::array<std::string_view, 3> kDirections = {"input", "output", "inout"};

template <std::size_t n> bool isOneOf(std::string_view word, const std::array<std::string_view, n>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A declaration's text for a message: its white space folded into single blanks, cut after kQuotedBytes.
std::string quoted(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (!isSpace(c)) {
            shown += c;
        } else if (!shown.empty() && shown.back() != ' ') {
            shown += ' ';
        }
    }
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    if (shown.size() > kQuotedBytes) {
        shown.resize(kQuotedBytes);
        shown += "...";
    }
    return "'" + shown + "'";
}

// Whether nothing follows the piece at the lexer in its declaration.
bool isLast(DeclarationLexer lexer) {
    lexer.take();
    return lexer.peek().kind == Piece::End;
}

// Whether the word at the lexer is a type keyword that names the port: one that only SystemVerilog reserves, with
// nothing behind it ("input [7:0] byte").
bool namesPort(const DeclarationLexer& lexer) {
    const TypeKeyword* keyword = verilog::typeKeyword(lexer.peek().text);
    return keyword != nullptr && keyword->verilogName && isLast(lexer);
}

// Whether a data type starts at the lexer: signing, a range, a type keyword that does not name the port, an
// enumeration or structure, or a type's name, which another name or a package's "::" follows (a range between them
// is the type's).
bool startsType(const DeclarationLexer& lexer) {
    const DeclarationToken& next = lexer.peek();
    if (next.isWord("signed") || next.isWord("unsigned") || next.kind == Piece::Range) {
        return true;
    }
    if (next.kind != Piece::Name) {
        return false;
    }
    if (!next.escaped) {
        if (const TypeKeyword* keyword = verilog::typeKeyword(next.text); keyword != nullptr) {
            return keyword->role != TypeKeyword::Role::Net && !namesPort(lexer);
        }
        constexpr std::array<std::string_view, 9> kTypeWords = {"enum",  "struct", "union", "string",      "chandle",
                                                                "event", "void",   "type",  "interconnect"};
        if (isOneOf(next.text, kTypeWords)) {
            return true;
        }
    }
    DeclarationLexer ahead = lexer;
    ahead.take();
    if (ahead.peek().kind == Piece::Scope) {
        return true;
    }
    while (ahead.peek().kind == Piece::Range) {
        ahead.take();
    }
    return ahead.peek().kind == Piece::Name;
}

// What a declaration without a direction of its own takes from the one before it.
struct Declaration {
    std::string direction;
    std::string kind;
    TypeWidth width;
};

// How one port piece was read.
struct PieceReading {
    enum class Outcome { Port, PortList, Unread } outcome = Outcome::Unread;
    std::string_view name;
    Declaration declaration; // what a later declaration without a direction of its own takes
    TypeWidth width;         // the port's: its declaration's, or why not where what follows its name is not read
    std::string why;         // of a piece that is not read
};

// Reads one port piece: [direction] [net type keywords] [data type] name [unpacked dimensions] [= initial value].
PieceReading readPiece(std::string_view piece, const std::optional<Declaration>& previous,
                       verilog::TypeReader& reader) {
    PieceReading reading;
    DeclarationLexer lexer(piece);
    Declaration& declaration = reading.declaration;
    bool typed = false; // a net type, a data type or a range of its own
    if (const DeclarationToken& first = lexer.peek(); first.kind == Piece::Name && !first.escaped) {
        if (isOneOf(first.text, kDirections)) {
            declaration.direction = std::string(lexer.take().text);
        } else if (first.text == "ref" || first.text == "interface") {
            reading.why = first.text == "ref" ? "ref ports are not read" : "interface ports are not read";
            return reading;
        }
    }
    for (const TypeKeyword* keyword = nullptr; lexer.peek().kind == Piece::Name && !lexer.peek().escaped &&
                                               (keyword = verilog::typeKeyword(lexer.peek().text)) != nullptr &&
                                               keyword->role == TypeKeyword::Role::Net && !namesPort(lexer);) {
        declaration.kind += (declaration.kind.empty() ? "" : " ") + std::string(lexer.take().text);
        typed = true;
    }
    if (DeclarationLexer ahead = lexer; lexer.peek().kind == Piece::Name && (ahead.take(), ahead.peek().isChar('.'))) {
        reading.why = "interface ports are not read"; // "bus_if.master m"
        return reading;
    }
    std::optional<TypeWidth> type;
    if (startsType(lexer)) {
        type = reader.dataType(lexer, &declaration.kind);
        typed = true;
    }
    // A first piece that is no declaration but a port's name or a port expression (".a(x)", "{a, b}") belongs to a
    // list of ports that the module's body declares.
    const bool listed = declaration.direction.empty() && !typed && !previous;
    const DeclarationToken& name = lexer.peek();
    const bool keyword =
        !name.escaped && (isOneOf(name.text, kDirections) || name.text == "signed" || name.text == "unsigned" ||
                          (verilog::typeKeyword(name.text) != nullptr && !namesPort(lexer)));
    if (name.kind != Piece::Name || keyword) {
        if (listed && (name.isChar('.') || name.kind == Piece::Braces)) {
            reading.outcome = PieceReading::Outcome::PortList;
            return reading;
        }
        reading.why =
            name.kind == Piece::End ? "it names no port" : quoted(name.text) + " stands where the port's name should";
        return reading;
    }
    if (listed) {
        reading.outcome = PieceReading::Outcome::PortList; // "module m(a, b);"
        return reading;
    }
    reading.name = lexer.take().text;
    if (declaration.direction.empty() && !typed) {
        declaration = *previous; // "input [7:0] a, b": b is declared as a is
    } else {
        // Without a direction of its own, the one before it; the first port's is inout.
        declaration.direction = !declaration.direction.empty() ? declaration.direction
                                : previous                     ? previous->direction
                                                               : "inout";
        declaration.width = type ? *type : TypeWidth{1, {}};
    }
    reading.outcome = PieceReading::Outcome::Port;
    reading.width = declaration.width;
    if (lexer.peek().kind == Piece::Range) {
        reading.width = {std::nullopt, "it is an unpacked array, which is not read"};
    } else if (!lexer.peek().isChar('=') && lexer.peek().kind != Piece::End) {
        reading.width = {std::nullopt, quoted(lexer.rest()) + " follows it, which is not read"};
    }
    return reading;
}

// Why the header may not be read as the source holds it: the first included file that cannot be read and that the
// header may depend on, and how many more there are; empty when there is none. Such a file may hold the module, or
// what its header is read with: the macros the header uses or tests, the conditionals around it, and the types,
// constants and packages it names that the file does not declare (`namesUndeclared`). The modules such a file may
// hold are not the source's own.
std::string unreadInclude(const std::vector<verilog::IncludeProblem>& includes,
                          const std::optional<verilog::ModuleHeader>& header, bool namesUndeclared) {
    const auto dependsOn = [&](const verilog::IncludeProblem& include) {
        if (!header || include.position >= header->end) {
            return !header;
        }
        return include.position >= header->start || header->included ||
               (include.firstDependent && *include.firstDependent < header->end) || namesUndeclared;
    };
    const verilog::IncludeProblem* first = nullptr;
    std::size_t dependent = 0;
    for (const verilog::IncludeProblem& include : includes) {
        if (dependsOn(include) && dependent++ == 0) {
            first = &include;
        }
    }
    if (first == nullptr) {
        return {};
    }
    return "The header depends on `include \"" + first->name + "\", which is not read: " + first->problem +
           (dependent > 1 ? " (and " + std::to_string(dependent - 1) + " more included files are not read)" : "");
}

} // namespace

// What the header's reading has to say in the log, gathered while it is read and logged as one entry at its end: the
// pieces that matched no declaration, and the problems.
class VerilogDiagnostics {
public:
    void unmatched(std::string_view piece) {
        if (unmatched_++ >= kListedPieces) {
            return;
        }
        std::string line = "Unmatched declaration: ";
        if (piece.size() > kListedPieceBytes) {
            line.append(piece.substr(0, kListedPieceBytes));
            line += "... (" + std::to_string(piece.size() - kListedPieceBytes) + " more bytes)";
        } else {
            line.append(piece);
        }
        add(line);
    }
    void add(std::string_view line) {
        if (!text_.empty()) {
            text_ += '\n';
        }
        text_.append(line);
    }
    void log() const {
        if (text_.empty()) {
            return;
        }
        ostrel::log << WARNING << text_;
        if (unmatched_ > kListedPieces) {
            ostrel::log << "\n(" << unmatched_ - kListedPieces << " more unmatched declarations not listed)";
        }
        ostrel::log << std::endl;
    }

private:
    std::size_t unmatched_ = 0;
    std::string text_;
};

VerilogParser::VerilogParser(const std::string& source, const verilog::IncludeReader& includes) {
    parse(source, includes);
}

void VerilogParser::parse(const std::string& source, const verilog::IncludeReader& includes) {
    verilog::PreprocessedSource preprocessed = verilog::preprocess(source, includes);
    // What a reading whose allowance ended found is not used: nothing more is done for it.
    if (const ReadingAllowance* allowance = includes.readingAllowance();
        allowance != nullptr && allowance->hasEnded()) {
        return;
    }
    std::string& text = preprocessed.text;
    verilog::blankAttributes(text);
    const std::optional<verilog::ModuleHeader> header = verilog::findModuleHeader(text, preprocessed.includedText);
    VerilogDiagnostics diagnostics;
    if (!header) {
        diagnostics.add("Module not found in the provided code.");
    }
    // What keeps the header from being read at all comes first, then what its reading met (see readPorts).
    std::vector<std::string> first;
    const auto problem = [&](std::string why) {
        diagnostics.add(why);
        first.push_back(std::move(why));
    };
    verilog::FileScope file(std::move(preprocessed.macroProblems));
    PortReading reading;
    std::string headerProblem;
    if (header) {
        moduleName = header->name;
        if (!header->problem.empty()) {
            headerProblem = (moduleName.empty() ? "The first module's header" : "The header of module " + moduleName) +
                            " is not read: " + header->problem;
        } else {
            // The types and constants in front of the module are the file's own: the module's parameters are not
            // theirs.
            file.readDeclarations(std::string_view(text).substr(0, header->start));
            for (const std::string& item : header->imports) {
                file.import(item);
            }
            verilog::ConstantScope scope;
            scope.outer = &file.constants();
            verilog::readParameterList(header->parameterText, scope);
            if (header->portText) {
                reading = readPorts(*header->portText, file, scope, diagnostics);
            }
            if (reading.declaredInBody) {
                headerProblem = "The ports of module " + moduleName + " are declared in its body, which is not read";
            }
        }
    }
    if (std::string told = unreadInclude(preprocessed.includeProblems, header,
                                         reading.undeclaredNames || file.importsUndeclaredPackage());
        !told.empty()) {
        problem(std::move(told));
    }
    for (std::string& conditional : preprocessed.problems) {
        problem(std::move(conditional));
    }
    if (!headerProblem.empty()) {
        problem(std::move(headerProblem));
    }
    problems.insert(problems.begin(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
    diagnostics.log();
}

VerilogParser::PortReading VerilogParser::readPorts(std::string_view text, const verilog::FileScope& types,
                                                    const verilog::ConstantScope& scope,
                                                    VerilogDiagnostics& diagnostics) {
    PortReading result;
    verilog::TypeReader reader(types, scope);
    std::optional<Declaration> previous;
    std::size_t unread = 0;
    const std::vector<std::string_view> pieces = splitPorts(text);
    std::unordered_set<std::string_view> names; // within the text
    names.reserve(pieces.size());
    std::size_t repeated = 0; // names declared again
    std::string_view firstRepeated;
    for (std::string_view piece : pieces) {
        if (source_scan::skipSpace(piece, 0) == piece.size()) {
            diagnostics.unmatched(piece); // "a,,b" declares nothing between its commas
            continue;
        }
        PieceReading reading = readPiece(piece, previous, reader);
        if (reading.outcome == PieceReading::Outcome::PortList) {
            ports.clear();
            inputs.clear();
            outputs.clear();
            inouts.clear();
            warnings.clear();
            return {true, false};
        }
        if (reading.outcome == PieceReading::Outcome::Unread) {
            diagnostics.unmatched(piece);
            if (unread++ == 0) {
                problems.push_back("The port declaration " + quoted(piece) + " is not read: " + reading.why);
            }
            continue;
        }
        const Declaration& declaration = reading.declaration;
        if (!names.insert(reading.name).second && repeated++ == 0) {
            firstRepeated = reading.name;
        }
        addPort(
            Port{declaration.direction, declaration.kind, reading.width.width.value_or(0), std::string(reading.name)});
        if (!reading.width.width) {
            result.undeclaredNames = result.undeclaredNames || reading.width.undeclared;
            if (warnings.size() < kMaxWarnings) {
                warnings.push_back({std::string(reading.name), reading.width.problem});
            }
        }
        previous = std::move(reading.declaration);
    }
    if (unread > 1) {
        problems.back() += " (and " + std::to_string(unread - 1) + " more declarations are not read)";
    }
    if (repeated > 0) {
        problems.push_back(
            "The port " + std::string(firstRepeated) + " is declared more than once" +
            (repeated > 1 ? " (and " + std::to_string(repeated - 1) + " more names are declared again)" : ""));
    }
    return result;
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

} // namespace ostrel
