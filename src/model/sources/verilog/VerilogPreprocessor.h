#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel::verilog {

// The file an `include directive names, as whoever reads files for the preprocessor found it.
struct IncludedFile {
    std::string path;                // where it lies: the files it includes in turn lie beside it
    std::optional<std::string> text; // nothing when it cannot be read
    std::string problem;             // why not
};

// Finds and reads the file an `include names (`name` as written between its quotes), from the file whose directive
// it is (`includingPath`: the path an earlier answer gave, or empty for the source itself).
using IncludeReader = std::function<IncludedFile(std::string_view name, std::string_view includingPath)>;

// An `include whose file was not read, and where in the preprocessed text its text would have stood.
struct IncludeProblem {
    std::string name;
    std::string problem;
    std::size_t position = 0;
};

// A Verilog source after its compiler directives, as far as the file itself decides them.
struct PreprocessedSource {
    std::string text;
    // Why a macro use was left as written: "refers to itself", "expands too far", or a problem of its arguments.
    std::unordered_map<std::string, std::string> macroProblems;
    // The `include directives of the text that is read whose files could not be read, in order.
    std::vector<IncludeProblem> includeProblems;
};

// How deeply included files may include others, and how much text all the included files of a source may hold.
inline constexpr int kMaxIncludeDepth = 16;
inline constexpr std::size_t kMaxIncludedBytes = std::size_t{16} << 20;

// Carries out the directives of a source from top to bottom, after its comments and the contents of its string
// literals became blanks (see source_scan::blankComments and blankLiteralContents):
// - `define NAME text (continued over lines by a backslash at their end), `define NAME(a, b = default) text, `undef
//   NAME and `undefineall;
// - `ifdef, `ifndef, `elsif, `else and `endif, with the macros defined so far: text in a branch that is off becomes
//   blanks, so that a module there is not read (a macro defined elsewhere, as on a compiler's command line, is not
//   defined here);
// - a use of a macro is replaced by its text, itself expanded; the actual arguments of a macro that takes some are put
//   in for its formal ones, a missing one by its default. A use that refers to itself, whose expansion would outgrow
//   the source by more than a fixed allowance, or whose arguments do not fit the macro is left as written with why,
//   and so is a name never defined;
// - `include "file" is replaced by the file's text, preprocessed the same way with the same macros, as `includes`
//   reads it; a file that cannot be read (no reader, a problem of the reader, a cycle, nesting deeper than
//   kMaxIncludeDepth, more than kMaxIncludedBytes in all) is noted with why;
// - the other directives of the language (`timescale, `default_nettype, ...) become blanks.
// Directive text becomes blanks that keep its line breaks. The work is linear in the source, the included files and
// the expansions.
PreprocessedSource preprocess(std::string_view text, const IncludeReader& includes = {});

} // namespace ostrel::verilog
