#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/sources/verilog/VerilogDeclarationLexer.h"
#include "model/sources/verilog/VerilogExpression.h"
#include "model/sources/verilog/VerilogTypes.h"

namespace ostrel::verilog {

// What a file declares in front of its first module, for the module's header: the types it defines by typedef and the
// constants it declares by parameter or localparam, outside any package ("t", "W") and inside one ("p::t", "p::W"),
// and what the file and the module import from its packages ("p::*" or "p::t").
// A name is looked for among the file's own declarations first, then among the names imported, a name imported on its
// own before one a wildcard brings. Inside a package, its own names come first.
class FileScope {
public:
    // `macroProblems`: why the preprocessor left macros of the file unexpanded (see ConstantScope).
    explicit FileScope(std::unordered_map<std::string, std::string> macroProblems);
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;

    // Reads the typedefs, parameters, packages and imports of the text in front of the first module. The declarations
    // inside other modules, interfaces, classes, programs, functions and tasks are theirs and are left out, and so are
    // a package's imports, which make nothing known outside it.
    void readDeclarations(std::string_view text);
    // Makes a package's names ("p::*") or one of them ("p::t") known without their package.
    void import(std::string_view item);
    // The type a name ("t" or "p::t") stands for; nothing when it is no type of the file.
    const TypeWidth* findType(std::string_view name) const;
    // The file's constants and its packages', and those imported: the scope around a module's own parameters.
    const ConstantScope& constants() const { return constants_; }
    // Whether an import names a package the file does not declare: its names are then not known here.
    bool importsUndeclaredPackage() const { return undeclaredImport_; }

private:
    struct Package {
        std::vector<std::string> types;
        std::vector<std::string> constants;
    };

    void readTypedef(DeclarationLexer& lexer);
    void readParameters(std::string_view declaration);
    void endPackage();

    std::unordered_map<std::string, TypeWidth> types_;
    std::unordered_map<std::string, Package> packages_;          // by name, with the names each declares so far
    std::unordered_set<std::string> wildcards_;                  // the packages imported whole, each imported once
    std::unordered_map<std::string, std::string> importedTypes_; // a name without its package, and with it
    // The file's own constants and the packages' by their package's name; around them, those imported.
    ConstantScope constants_;
    ConstantScope imported_;
    ConstantScope packageConstants_; // of the package being read, while it is read
    std::string package_;            // the package being read
    bool undeclaredImport_ = false;
};

} // namespace ostrel::verilog
