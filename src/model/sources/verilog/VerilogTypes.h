#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/sources/verilog/VerilogDeclarationLexer.h"
#include "model/sources/verilog/VerilogExpression.h"

// The data types of Verilog and SystemVerilog declarations and their widths in bits: the keyword types, packed
// dimensions, packed structures and unions, enumerations, and the names the file defines by typedef.
namespace ostrel::verilog {

// A type's width in bits, or why it cannot be told.
struct TypeWidth {
    std::optional<int64_t> width;
    std::string problem; // empty when there is a width
};

// A keyword of a declaration's type: a net type ("wire", "tri", ...) or "var", which give no width of their own; a
// vector type ("logic", "bit", "reg"), one bit wide without packed dimensions; or a type of fixed width ("int",
// "integer", "real", ...). `verilogName` marks the words that only SystemVerilog reserves: Verilog-2001 leaves them
// free as names.
struct TypeKeyword {
    enum class Role { Net, Vector, Fixed };
    std::string_view word;
    Role role;
    int64_t width;
    bool verilogName;
};
const TypeKeyword* typeKeyword(std::string_view word);

class TypeReader;

// The types a file defines by typedef in front of its first module, outside any package ("t") and inside a package
// ("p::t"), and what the module imports from its packages.
class TypeScope {
public:
    // Reads the typedefs, packages and imports of the text in front of the first module. The declarations inside
    // interfaces, classes, programs, functions and tasks are theirs and are left out.
    void readDeclarations(std::string_view text, const ConstantScope& constants);
    // Makes a package's names ("p::*") or one of them ("p::t") known without their package.
    void import(std::string_view item);
    // The type a name ("t" or "p::t") stands for; nothing when it is no type of the file.
    const TypeWidth* find(std::string_view name) const;

private:
    void readTypedef(DeclarationLexer& lexer, TypeReader& reader);

    std::unordered_map<std::string, TypeWidth> types_;
    // The names each package defines so far; an import "p::*" makes them known at once, each package once.
    std::unordered_map<std::string, std::vector<std::string>> packageNames_;
    std::unordered_set<std::string> wildcards_;
    std::unordered_map<std::string, std::string> imported_; // a name without its package, and with it
    std::string package_;                                   // the package being read, while its typedefs are read
};

// Reads data types from declarations, with the file's types and the constants their ranges may use. A range read
// once is not evaluated again.
class TypeReader {
public:
    TypeReader(const TypeScope& types, const ConstantScope& constants) : types_(types), constants_(constants) {}

    // Reads the data type at the lexer and moves past it: a keyword type with its signing and packed dimensions, an
    // enumeration (as wide as its base type, int by default), a packed structure (as wide as its members together) or
    // union (as its widest member), a type name of the file ("t" or "p::t") with packed dimensions, or an implicit
    // type (signing and packed dimensions only; one bit without them). `kind` gets the type's words, one blank apart.
    TypeWidth dataType(DeclarationLexer& lexer, std::string* kind = nullptr) { return read(lexer, kind, 0); }
    // Reads the packed dimensions [..][..] at the lexer, each a factor of `base`'s width.
    TypeWidth packedDimensions(DeclarationLexer& lexer, TypeWidth base);

private:
    TypeWidth read(DeclarationLexer& lexer, std::string* kind, int depth);
    TypeWidth members(std::string_view inside, bool isUnion, int depth);
    const RangeWidth& range(std::string_view inside);

    const TypeScope& types_;
    const ConstantScope& constants_;
    std::unordered_map<std::string, RangeWidth> ranges_;
};

} // namespace ostrel::verilog
