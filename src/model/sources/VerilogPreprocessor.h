#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel::verilog {

// A Verilog source after its compiler directives, as far as the file itself decides them.
struct PreprocessedSource {
    std::string text;
    // Why a macro use was left as written: "takes arguments", "refers to itself" or "expands too far".
    std::unordered_map<std::string, std::string> macroProblems;
};

// Carries out the directives of a source whose comments and literal contents are already blanks, from top to bottom:
// - `define NAME text (continued over lines by a backslash at their end) and `undef NAME, `undefineall;
// - `ifdef, `ifndef, `elsif, `else and `endif, with the macros the file has defined so far: text in a branch that is
//   off becomes blanks, so that a module there is not read (a macro defined elsewhere, as on a compiler's command
//   line, is not defined here);
// - a use of a macro without arguments is replaced by its text, itself expanded; a macro with arguments, one that
//   refers to itself, or one whose expansion would outgrow the source by more than a fixed allowance is left as
//   written, and so is a name the file never defined;
// - the other directives of the language (`timescale, `include, `default_nettype, ...) become blanks.
// Directive text becomes blanks that keep its line breaks. The work is linear in the source and the expansions.
PreprocessedSource preprocess(std::string_view text);

} // namespace ostrel::verilog
