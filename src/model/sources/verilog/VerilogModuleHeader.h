#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/sources/verilog/VerilogPreprocessor.h"

// Where a Verilog module's header stands in a preprocessed source, and its parts.
namespace ostrel::verilog {

// Replaces every attribute instance, "(* name [= value], ... *)" up to its "*)", by blanks that keep its line breaks:
// the language reads an attribute as nothing where it stands. "(*)" and "(* )", as in always @(*), are no attribute.
void blankAttributes(std::string& text);

// The header of a module: "module" or "macromodule", an optional lifetime ("automatic" or "static"), the name (an
// escaped one without its backslash), package imports ("import p::*;"), an optional parameter list "#( ... )", an
// optional port list "( ... )" and the ";" that ends it. Each list ends at the parenthesis that closes it.
struct ModuleHeader {
    std::string name;                         // empty when it cannot be read
    std::size_t start = 0;                    // of the keyword
    std::size_t end = 0;                      // past the ";", or where reading stopped
    std::vector<std::string> imports;         // "p::*" or "p::t", as the header imports them
    std::string_view parameterText;           // inside "#( )"
    std::optional<std::string_view> portText; // inside "( )"; nothing for a module without a port list
    std::string problem;                      // why the header is not read; empty when it is
    bool included = false;                    // it stands in the text of an included file
};

// The header of the first module of the text, a word "module" or "macromodule" that is no part of another name; a
// header that cannot be read is given with the problem, never passed over for a later one. Nothing when the text
// declares no module.
// The modules of included files (`included`, in order) are those the source uses, not its own: the first module
// outside them is read, and only where the source declares none, the first module of all.
std::optional<ModuleHeader> findModuleHeader(std::string_view text, const std::vector<TextRange>& included = {});

} // namespace ostrel::verilog
