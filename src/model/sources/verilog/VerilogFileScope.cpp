/*
 * Collects types and constants from a run of declarations and answers lookups of their names.
 * readDeclarations() walks the tokens, counts how deep it is inside regions it ignores, and hands
 * typedefs and parameters to their readers. Types are filed at once under their full name, while a
 * package's constants gather in packageConstants_ until endPackage() moves them to constants_ as
 * "p::W". import() copies what is known of a package at that moment, so the package has to be read
 * before it is imported.
 */
#include "model/sources/verilog/VerilogFileScope.h"

#include <algorithm>
#include <array>

#include "model/sources/verilog/VerilogParameters.h"

namespace ostrel::verilog {

namespace {

// The declarations whose insides declare nothing for the module, and the words that end them.
constexpr std::array<std::string_view, 13> kRegionStarts = {
    "module",   "macromodule", "primitive",  "interface", "class",    "program", "checker",
    "function", "task",        "covergroup", "property",  "sequence", "config"};
// One entry shorter than the starts, since macromodule also closes with endmodule. Starts and ends
// are not paired by kind; only the depth is counted.
constexpr std::array<std::string_view, 12> kRegionEnds = {"endmodule",  "endprimitive", "endinterface", "endclass",
                                                          "endprogram", "endchecker",   "endfunction",  "endtask",
                                                          "endgroup",   "endproperty",  "endsequence",  "endconfig"};

template <std::size_t n> bool isOneOf(std::string_view word, const std::array<std::string_view, n>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Moves past the ";" that ends the statement at the lexer; returns where that ";" stands (the text's end without one).
std::size_t skipStatement(DeclarationLexer& lexer) {
    while (lexer.peek().kind != Piece::End && !lexer.peek().isChar(';')) {
        lexer.take();
    }
    // Read before the ";" is taken, so that a caller cutting the statement out of the text leaves
    // the ";" off.
    const std::size_t end = lexer.peek().start;
    if (lexer.peek().isChar(';')) {
        lexer.take();
    }
    return end;
}

} // namespace

// Chains the scopes so that a lookup goes from the open package to the file's constants and then
// to the imported ones. The links point at members of this object, so a copy would still refer to
// the first one; that is why copying is deleted.
FileScope::FileScope(std::unordered_map<std::string, std::string> macroProblems) {
    constants_.macroProblems = std::move(macroProblems);
    constants_.outer = &imported_;
    packageConstants_.outer = &constants_;
}

void FileScope::import(std::string_view item) {
    const std::size_t scope = item.find("::");
    if (scope == std::string_view::npos) {
        return;
    }
    const std::string package(item.substr(0, scope));
    const std::string name(item.substr(scope + 2));
    const auto declared = packages_.find(package);
    if (declared == packages_.end()) {
        // The flag is never reset: one import of an unknown package marks the whole scope.
        undeclaredImport_ = true;
        return;
    }
    if (name != "*") { // named on its own, it wins over a wildcard's
        // Recorded without checking that the name is a type; for a constant, findType() follows
        // the entry, finds no such type and returns nothing.
        importedTypes_[name] = std::string(item);
        if (const auto constant = constants_.parameters.find(std::string(item));
            constant != constants_.parameters.end()) {
            imported_.parameters.insert_or_assign(name, constant->second);
        }
    } else if (wildcards_.insert(package).second) {
        // try_emplace leaves names that are already there, so a name imported on its own keeps its
        // meaning whatever the order of the imports, and of two wildcards the earlier one wins.
        for (const std::string& known : declared->second.types) {
            importedTypes_.try_emplace(known, package + "::" + known);
        }
        for (const std::string& known : declared->second.constants) {
            // at() throws for a missing key; it can rely on the entry because endPackage() adds a
            // name to the package's list and to constants_ together.
            imported_.parameters.try_emplace(known, constants_.parameters.at(package + "::" + known));
        }
    }
}

// A qualified name is looked up exactly as written. A plain one is tried in the open package, then
// in the file, then through the imports, which lead to a full name that is looked up in turn. The
// pointer leads into types_.
const TypeWidth* FileScope::findType(std::string_view name) const {
    const auto lookup = [&](const std::string& key) -> const TypeWidth* {
        const auto found = types_.find(key);
        return found != types_.end() ? &found->second : nullptr;
    };
    if (name.find("::") != std::string_view::npos) {
        return lookup(std::string(name));
    }
    if (!package_.empty()) {
        if (const TypeWidth* own = lookup(package_ + "::" + std::string(name))) {
            return own;
        }
    }
    if (const TypeWidth* plain = lookup(std::string(name))) {
        return plain;
    }
    const auto imported = importedTypes_.find(std::string(name));
    return imported != importedTypes_.end() ? lookup(imported->second) : nullptr;
}

void FileScope::readDeclarations(std::string_view text) {
    DeclarationLexer lexer(text);
    int64_t skipped = 0; // how deeply the text is inside declarations whose insides are their own
    while (lexer.peek().kind != Piece::End) {
        const DeclarationToken token = lexer.take();
        // An escaped name is never a keyword, even when it is spelled like one.
        if (token.kind != Piece::Name || token.escaped) {
            continue;
        }
        if (isOneOf(token.text, kRegionStarts)) {
            // "interface class" is one class.
            skipped += token.text == "interface" && lexer.peek().isWord("class") ? 0 : 1;
        } else if (isOneOf(token.text, kRegionEnds)) {
            // Held at 0, so that an end word without a start does not cancel the next region.
            skipped = std::max<int64_t>(0, skipped - 1);
        } else if (skipped > 0) {
            continue;
        } else if (token.text == "extern") {
            // An extern declaration is a prototype without an end word; were its "function" or
            // "module" counted, everything after it would be skipped.
            skipStatement(lexer);
        } else if (token.text == "package" && lexer.peek().kind == Piece::Name) {
            // Closes a package that was not ended, so its constants are filed under its own name
            // before package_ changes.
            endPackage();
            if (lexer.peek().isWord("automatic") || lexer.peek().isWord("static")) {
                lexer.take();
            }
            package_ = std::string(lexer.take().text);
            // Registers the package even if it turns out empty, so that importing it does not
            // count as undeclared.
            packages_.try_emplace(package_);
        } else if (token.text == "endpackage") {
            endPackage();
        } else if (token.text == "import") {
            // import p::*, q::t; (a package importing another makes nothing known to the module)
            while (lexer.peek().kind == Piece::Name) {
                std::string item(lexer.take().text);
                if (lexer.peek().kind != Piece::Scope) {
                    break;
                }
                lexer.take();
                item += "::";
                const DeclarationToken imported = lexer.take();
                item += imported.kind == Piece::Name || imported.isChar('*') ? imported.text : std::string_view();
                if (package_.empty()) {
                    import(item);
                }
                if (!lexer.peek().isChar(',')) {
                    break;
                }
                lexer.take();
            }
            skipStatement(lexer);
        } else if (token.text == "typedef") {
            readTypedef(lexer);
        } else if (token.text == "parameter" || token.text == "localparam") {
            const std::size_t end = skipStatement(lexer);
            readParameters(text.substr(token.start, end - token.start));
        }
    }
    // A package still open at the end of the text gets its constants published too, and later
    // lookups no longer start inside it.
    endPackage();
}

// typedef <type> name; — a typedef that only announces a name (typedef name; typedef class name;) defines nothing.
void FileScope::readTypedef(DeclarationLexer& lexer) {
    if (lexer.peek().isWord("class") || lexer.peek().isWord("interface")) {
        skipStatement(lexer);
        return;
    }
    // A reader of its own: the names and constants its type may use grow with every declaration.
    TypeReader reader(*this, package_.empty() ? constants_ : packageConstants_);
    TypeWidth type = reader.dataType(lexer);
    if (lexer.peek().kind != Piece::Name) {
        skipStatement(lexer);
        return;
    }
    const std::string name(lexer.take().text);
    if (lexer.peek().kind == Piece::Range) {
        reader.packedDimensions(lexer, {});
        // The name is defined all the same, with a reason in place of a width, so that a lookup
        // finds out why it cannot be used.
        type = {std::nullopt, "it is an array", false};
    }
    if (!lexer.peek().isChar(';')) {
        skipStatement(lexer);
        return;
    }
    lexer.take();
    // The package's list holds the short name, which a wildcard import needs, while types_ holds
    // the full one: t in package p is listed as "t" and stored as "p::t".
    if (!package_.empty()) {
        packages_[package_].types.push_back(name);
    }
    types_[package_.empty() ? name : package_ + "::" + name] = std::move(type);
}

// parameter [type] A = 1, B = A + 1 — inside a package, the package's constants.
void FileScope::readParameters(std::string_view declaration) {
    ConstantScope& scope = package_.empty() ? constants_ : packageConstants_;
    readParameterList(declaration, scope);
}

// The constants of the package read so far become known by the package's name.
void FileScope::endPackage() {
    if (package_.empty()) {
        return;
    }
    // Constants without a value are moved as well, together with their reasons. package_ is
    // cleared last because the full names are built from it.
    Package& package = packages_[package_];
    for (auto& [name, value] : packageConstants_.parameters) {
        package.constants.push_back(name);
        constants_.parameters.insert_or_assign(package_ + "::" + name, std::move(value));
    }
    packageConstants_.parameters.clear();
    package_.clear();
}

} // namespace ostrel::verilog
