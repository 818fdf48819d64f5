#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/sources/IncludedFile.h"

namespace ostrel::verilog {

// The reader of included files is the one every block source's reader shares.
using IncludedFile = ostrel::IncludedFile;
using IncludeReader = ostrel::IncludeReader;

// An `include whose file was not read, and where in the preprocessed text its text would have stood.
struct IncludeProblem {
    std::string name;
    std::string problem;
    std::size_t position = 0;
    // Where the first text stands that the file could have changed without holding it: a macro used, or tested by
    // `ifdef, `ifndef or `elsif, that the file could have defined or undefined, or text that a conditional the file
    // could have opened or closed holds (from `position` on). Nothing when no text depends on the file so.
    std::optional<std::size_t> firstDependent;
};

// A stretch of the preprocessed text, from `start` up to `end`.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
};

// A Verilog source after its compiler directives, as far as the file itself decides them.
struct PreprocessedSource {
    std::string text;
    // Why a macro use was left as written: "refers to itself", "expands too far", or a problem of its arguments.
    std::unordered_map<std::string, std::string> macroProblems;
    // The `include directives of the text that is read whose files could not be read, in order.
    std::vector<IncludeProblem> includeProblems;
    // Where the text of the files the source includes stands, in order (a file they include in turn within theirs).
    std::vector<TextRange> includedText;
    // The conditionals that do not match, one sentence each naming the line: the first `elsif, `else or `endif that
    // no `ifdef opened ("Line 9 of cfg.vh: `endif without `ifdef", with how many more there are), and the outermost
    // `ifdef or `ifndef the text does not close by its `endif ("Line 3: `ifdef is not closed by `endif"). One that an
    // `include not read could open or close is not told here: the `include's firstDependent says so.
    std::vector<std::string> problems;
};

// How deeply the arguments of a macro's use may hold uses of macros with arguments of their own.
inline constexpr int kMaxArgumentNesting = 64;

// Carries out the directives of a source from top to bottom, after its comments and the contents of its string
// literals became blanks (see source_scan::blankComments and blankLiteralContents):
// - `define NAME text (continued over lines by a backslash at their end), `define NAME(a, b = default) text, `undef
//   NAME and `undefineall;
// - `ifdef, `ifndef, `elsif, `else and `endif, with the macros defined so far: text in a branch that is off becomes
//   blanks, so that a module there is not read (a macro defined elsewhere, as on a compiler's command line, is not
//   defined here). A conditional an included file opens may be closed by the file that includes it;
// - a use of a macro is replaced by its text, itself expanded; the actual arguments of a macro that takes some are
//   expanded first, where they stand, and then put in for its formal ones, a missing one by its default. A use that
//   refers to itself (a macro within its own text, not within its arguments), whose expansion would outgrow the source
//   by more than a fixed allowance, or whose arguments do not fit the macro or nest deeper than kMaxArgumentNesting is
//   left as written with why, and so is a name never defined;
// - `include "file" is replaced by the file's text, preprocessed the same way with the same macros, as `includes`
//   reads it; a file that cannot be read (no reader, a problem of the reader, a cycle, nesting deeper than
//   kMaxIncludeNesting, more than kMaxIncludeReading in all) is noted with why, and with the text behind it that it
//   could change;
// - the other directives of the language (`timescale, `default_nettype, ...) become blanks.
// With a reader that has a ReadingAllowance, the text each expansion writes, and the text looked through for the
// arguments of each use, take from it too; once the allowance has ended, no macro is expanded any more.
// Directive text becomes blanks that keep its line breaks. The work is linear in the source, the included files and
// the expansions.
PreprocessedSource preprocess(std::string_view text, const IncludeReader& includes = {});

} // namespace ostrel::verilog
