#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/sources/IncludedFile.h"
#include "model/sources/c/CMacros.h"
#include "model/sources/c/CSourceText.h"

namespace ostrel::c_source {

// One file of what the compiler reads: the source, or a file it includes.
struct SourceFile {
    SourceFile(std::string name, std::string_view text);

    std::string name;  // as the #include that read it wrote it; empty for the source
    std::string clean; // cleanText(text).text: the texts of the macros it defines are views into it
    std::size_t unclosedComment;
    SourceLines lines;
    // The lines that #line renumbered: from the line behind `directiveLine` on, lines count from `number`.
    struct Renumbering {
        std::size_t directiveLine;
        std::size_t number;
    };
    std::vector<Renumbering> renumberings;

    // The number __LINE__ gives on the line with the character at `at` of `clean`.
    std::size_t lineNumber(std::size_t at) const;

private:
    SourceFile(std::string name, CleanText cleaned);
};

// An #include, compiled, whose file is not read.
struct UnreadInclude {
    std::size_t at = 0;          // where in the text its file's text would stand
    std::size_t file = 0;        // the file whose directive it is
    std::size_t directiveAt = 0; // where its # stands in that file's clean text
    std::string_view why;        // why its file is not read; empty for a system header (#include <...>)
};

// A C source as its compiler sees the lines it compiles, as far as the source and the files it includes decide them.
struct CompiledLines {
    // The clean texts of the source and of the files it includes (see cleanText), read from top to bottom, each
    // included file's in the place of its #include, in which every directive line and every line of a group that a
    // conditional leaves out is blank, and so is what stands between the quotes of each string and character literal.
    // Line feeds stay. Without included files, the text is as long as the source's clean text.
    std::string text;
    // Why the source cannot be read so, naming the line (from 1) as where() does: a condition that cannot be
    // evaluated or that depends on a name whose meaning is not known here, a conditional directive without its #if or
    // #endif, an #error in a group that is compiled, a comment never closed. Empty when it was read.
    std::string problem;
    // The macros defined at each place of `text`; their texts are views into `files`.
    MacroHistory macros;
    std::vector<std::unique_ptr<SourceFile>> files; // the source first
    std::vector<UnreadInclude> unreadIncludes;      // in the order of the text
    std::deque<std::string> reasons;                // what the `why` of unread includes views

    // Where the character at `at` of `text` stands: "Line 4" in the source, "board.h, line 4" in an included file.
    std::string where(std::size_t at) const;
    // The directive of an unread include as written (`#include "board.h"`), and where it stands ("line 1").
    std::string directiveOf(const UnreadInclude& include) const;
    std::string whereIs(const UnreadInclude& include) const;
    // The number __LINE__ gives at `at` of `text`.
    std::size_t lineNumber(std::size_t at) const;

    // Where the text of a file begins in `text`: from `textAt` on, the text is that of files[file] from `fileAt` on.
    struct Piece {
        std::size_t textAt;
        std::size_t file;
        std::size_t fileAt;
    };
    std::vector<Piece> pieces;

private:
    const Piece& pieceOf(std::size_t at) const;
};

// Carries out the directives of a C source from top to bottom, as the preprocessor does:
// - #define and #undef, in the groups that are compiled; __STDC__, __STDC_VERSION__, __STDC_HOSTED__ and __LINE__
//   stand for what a C17 compiler gives them (see predefinedMacros), and #line renumbers lines as it says;
// - #if, #ifdef, #ifndef, #elif, #elifdef, #elifndef, #else and #endif: a condition is evaluated with the macros
//   defined so far (see evaluateCondition); only the first group whose condition holds is compiled; inside a group
//   that is left out, conditionals are only counted, and neither evaluated nor checked further. A conditional begins
//   and ends in one file;
// - #include "file" (also #include_next and #import, and a macro that stands for "file") reads the file as `includes`
//   finds it, within the bounds of IncludeBudget, and reads it in its place the same way; #pragma once and #import
//   read a file only once. A file that is not read, and every #include <header>, is noted;
// - a name that a condition depends on, which no macro stands for, is taken as undefined only where the reading
//   knows it is: not a name reserved to the compiler (see isReservedName) that no #define of the files read defines
//   (__cplusplus is never defined), not any name
//   behind an #include "file" that was not read, and not a name that a system header included before may define
//   (see headerMayDefine); otherwise the condition is the problem;
// - an #error that is compiled stops the reading with its text; other directives change nothing here.
// A directive is a line whose first token is # (or %:), behind blanks and comments. The work is linear in the source,
// the files it includes and what its macros expand to, which is bounded.
CompiledLines compiledLines(std::string_view source, const IncludeReader& includes = {});

} // namespace ostrel::c_source
