#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::c_source {

// A C source as its compiler sees the lines it compiles, as far as the file itself decides them.
struct CompiledLines {
    // cleanText(source).text (lines spliced, comments blank) in which every directive line and every line of a group
    // that a conditional leaves out is blank, and so is what stands between the quotes of each string and character
    // literal. Line feeds stay.
    std::string text;
    // Why the file cannot be read so, naming the line (from 1): a condition that cannot be evaluated, a conditional
    // directive without its #if or #endif, an #error in a group that is compiled, a comment never closed. Empty
    // when it was read.
    std::string problem;
    // Where in `text` a compiled line names a macro the file has defined by then (the compiler would put the macro's
    // text there, which this reading does not), and where a compiled #include stands (whose file it does not read);
    // in ascending order.
    std::vector<std::size_t> macroUses;
    std::vector<std::size_t> includes;
};

// Carries out the directives of a C source from top to bottom, as the preprocessor does:
// - #define and #undef of the file's own macros, in the groups that are compiled;
// - #if, #ifdef, #ifndef, #elif, #elifdef, #elifndef, #else and #endif: a condition is evaluated with the macros
//   defined so far (see evaluateCondition), a macro the file does not define being undefined; only the first group
//   whose condition holds is compiled; inside a group that is left out, conditionals are only counted, and neither
//   evaluated nor checked further;
// - the other directives (#include, #pragma, #line, ...) change nothing here; an #error that is compiled stops the
//   reading with its text.
// A directive is a line whose first token is # (or %:), behind blanks and comments. The work is linear in the source
// and in what its macros expand to, which is bounded.
CompiledLines compiledLines(std::string_view source);

} // namespace ostrel::c_source
