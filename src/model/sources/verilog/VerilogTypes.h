#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/sources/verilog/VerilogDeclarationLexer.h"
#include "model/sources/verilog/VerilogExpression.h"

// The data types of Verilog and SystemVerilog declarations and their widths in bits: the keyword types, packed
// dimensions, packed structures and unions, enumerations, and the names the file defines by typedef (see FileScope).
namespace ostrel::verilog {

// A type's width in bits, or why it cannot be told.
struct TypeWidth {
    std::optional<int64_t> width;
    std::string problem;     // empty when there is a width
    bool undeclared = false; // the problem is a name the file does not declare (see Evaluation)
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

class FileScope;

// Reads data types from declarations, with the file's types and the constants their ranges may use. A range or a type's
// name read once is not looked at again: the types and constants must not change while a reader is in use.
class TypeReader {
public:
    TypeReader(const FileScope& types, const ConstantScope& constants) : types_(types), constants_(constants) {}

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
    // The width of the type the name ("t" or "p::t") stands for, or why it has none.
    const TypeWidth& named(const std::string& name);

    const FileScope& types_;
    const ConstantScope& constants_;
    std::unordered_map<std::string, RangeWidth> ranges_;
    std::unordered_map<std::string, TypeWidth> named_;
};

} // namespace ostrel::verilog
