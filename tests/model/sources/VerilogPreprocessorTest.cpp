/*
 * Runs the Verilog preprocessor over short sources and compares the text it gives back, and the
 * problems it notes beside that text, with what is expected. Most checks are tables of cases: a
 * source goes through preprocess, its text through a helper that folds blanks, and the result is
 * compared whole, line breaks included. Included files come from a reader callback over a map in
 * memory, so no disk is touched. The last tests feed in sources built to nest, repeat or grow
 * without end, and check that limits hold and that work left undone is reported.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/sources/verilog/VerilogPreprocessor.h"

using ostrel::verilog::preprocess;

namespace {

// The preprocessed text line by line, each line's blanks folded into one and trimmed: what is read, and on which line.
std::string readLines(const std::string& text) {
    std::string result;
    std::string line;
    // Drops the blank at the end of the line. Blanks at the start never get in, because the loop
    // adds one only behind other text, so a line of blanks alone comes out empty but still counts
    // as a line.
    const auto flush = [&] {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        result += line;
        line.clear();
    };
    for (const char c : text) {
        if (c == '\n') {
            flush();
            result += '\n';
        } else if (c == ' ' || c == '\t') {
            // A run of blanks adds one space at its first character. The spaces left where a
            // directive stood therefore need not be counted in the expected texts: "a", three
            // spaces, "b" reads as "a b".
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
        } else {
            line += c;
        }
    }
    flush();
    return result;
}

} // namespace

TEST(VerilogPreprocessor, DirectivesOfTheFile) {
    struct Case {
        const char* what;
        std::string source;
        std::string read;
    };
    // Directives leave their line breaks behind, so the empty lines in the expected texts matter:
    // a `define continued by a backslash leaves two. A macro's use does not keep the count. A line
    // break in the macro's text is added to the output, and one between the arguments is dropped,
    // so the three source lines of the `P case read as two.
    const std::vector<Case> cases = {
        {"a macro stands for its text", "`define W 8\n[`W-1:0]", "\n[8-1:0]"},
        {"a macro's text may go on over lines", "`define S a \\\n b\nx `S y", "\n\nx a\nb y"},
        {"macros in a macro's text are expanded where it is used", "`define B (`A+1)\n`define A 2\n`B", "\n\n(2+1)"},
        {"a macro redefined or undefined", "`define A 1\n`A\n`define A 2\n`A\n`undef A\n`A", "\n1\n\n2\n\n`A"},
        {"all macros undefined", "`define A 1\n`undefineall\n`A", "\n\n`A"},
        {"a name never defined stays", "x `FOO y", "x `FOO y"},
        {"a lone backtick stays", "a ` b", "a ` b"},
        {"`ifdef of an undefined name is off", "`ifdef X\na\n`else\nb\n`endif", "\n\n\nb\n"},
        {"`ifdef of a defined name is on", "`define X\n`ifdef X\na\n`else\nb\n`endif", "\n\na\n\n\n"},
        {"`ifndef", "`ifndef X\na\n`endif\n`define X\n`ifndef X\nb\n`endif", "\na\n\n\n\n\n"},
        {"the first `elsif that holds", "`define B\n`ifdef A\na\n`elsif B\nb\n`elsif B\nc\n`else\nd\n`endif",
         "\n\n\n\nb\n\n\n\n\n"},
        {"branches inside one that is off stay off", "`ifdef X\n`ifdef Y\na\n`else\nb\n`endif\n`else\nc\n`endif",
         "\n\n\n\n\n\n\nc\n"},
        {"a macro defined in a branch that is off is not defined", "`ifdef X\n`define W 8\n`endif\n`W", "\n\n\n`W"},
        {"the directives of the language become blanks",
         "`timescale 1ns/1ps\n`default_nettype none\n`include \"  \"\n`resetall module", "\n\n\nmodule"},
        {"stray `else and `endif change nothing", "`endif\na\n`else\nb", "\na\n\nb"},
        {"a directive's name may stand on the next line", "`ifdef\nX\na\n`endif\nb", "\n\n\n\nb"},
        {"a macro's arguments stand for its formal ones", "`define MAX(a, b) ((a) > (b) ? (a) : (b))\n`MAX(W, 8)",
         "\n((W) > (8) ? (W) : (8))"},
        {"an argument may hold commas and parentheses of its own", "`define F(x, y) x+y\n`F({1, 2}, (3, 4))",
         "\n{1, 2}+(3, 4)"},
        {"a formal argument is a whole name only", "`define F(w) w wx xw `w\n`F(8)", "\n8 wx xw `w"},
        {"a missing argument takes its default, and `` joins", "`define R(n, lo = 0) [n``-1:lo]\n`R(8) `R(4,2)",
         "\n[8-1:0] [4-1:2]"},
        {"arguments that use macros, and a macro without formal arguments",
         "`define W 4\n`define E() 1\n`define TWICE(x) (x*2)\n`TWICE(`W+`E())", "\n\n\n(4+1*2)"},
        {"a macro's arguments may go on over lines", "`define P(a, b) a b\n`P(x,\ny) z", "\nx y z"},
    };
    for (const Case& c : cases) {
        // No reader is passed, so the `include case checks only that the directive turns blank.
        // Problems are not looked at here.
        EXPECT_EQ(readLines(preprocess(c.source).text), c.read) << c.what;
    }
}

// A macro that cannot be expanded stays in the text as it was written, and its name, without the
// backtick, is the key under which the reason is found.
TEST(VerilogPreprocessor, MacrosLeftAsWrittenSayWhy) {
    struct Case {
        std::string source;
        std::string read;
        std::string macro;
        std::string problem;
    };
    // Only the use that fails is left alone. With A defined as `A+1, the outer `A is still
    // replaced and the inner one stays, giving `A+1. In the case with "((1, 2)", the one closing
    // parenthesis belongs to the inner pair, so the argument list itself stays open.
    const std::vector<Case> cases = {
        {"`define A `A+1\n`A", "\n`A+1", "A", "refers to itself"},
        {"`define A `B\n`define B `A\n`A", "\n\n`A", "A", "refers to itself"},
        {"`define MAX(a, b) a\n`MAX + 1", "\n`MAX + 1", "MAX", "is used without its arguments"},
        {"`define MAX(a, b) a\n`MAX(1, 2, 3)", "\n`MAX(1, 2, 3)", "MAX", "takes 2 arguments, not 3"},
        {"`define MAX(a, b) a\n`MAX(1)", "\n`MAX(1)", "MAX", "takes 2 arguments, not 1"},
        {"`define MAX(a, b) a\n`MAX((1, 2)", "\n`MAX((1, 2)", "MAX", "is used with arguments that are not closed"},
        {"`define M(1) a\n`M(2)", "\n`M(2)", "M", "has formal arguments that are not read"},
    };
    for (const Case& c : cases) {
        const ostrel::verilog::PreprocessedSource result = preprocess(c.source);
        EXPECT_EQ(readLines(result.text), c.read) << c.source;
        // Must come before at(), which throws for a missing key. A failed ASSERT leaves the whole
        // test, so the cases behind it are not run.
        ASSERT_TRUE(result.macroProblems.contains(c.macro)) << c.source;
        EXPECT_EQ(result.macroProblems.at(c.macro), c.problem) << c.source;
    }
}

namespace {

// Included files held in memory, by their path; a file's path is its name joined to the folder of the file that
// includes it.
ostrel::verilog::IncludeReader filesInMemory(std::map<std::string, std::string> files, int* reads = nullptr) {
    // The map is moved into the reader, which then needs nothing from the caller. The counter is
    // held by pointer only, so it must live as long as the reader is called.
    return [files = std::move(files), reads](std::string_view name, std::string_view including) {
        if (reads != nullptr) {
            // Counts calls, also those that find no file.
            ++*reads;
        }
        // Keeps the slash: from "inc/outer.vh" the folder is "inc/", so "inner.vh" becomes
        // "inc/inner.vh". A path without a slash gives an empty folder, and the name is then the
        // path.
        const std::string folder(
            including.substr(0, including.rfind('/') == std::string_view::npos ? 0 : including.rfind('/') + 1));
        ostrel::verilog::IncludedFile file;
        file.path = folder + std::string(name);
        const auto found = files.find(file.path);
        if (found == files.end()) {
            file.problem = "there is no such file";
        } else {
            file.text = found->second;
        }
        return file;
    };
}

// One line per problem, in the order they were noted, and an empty string if there are none, so a
// single comparison also catches a problem too many.
std::string problemsOf(const ostrel::verilog::PreprocessedSource& result) {
    std::string text;
    for (const ostrel::verilog::IncludeProblem& problem : result.includeProblems) {
        text += problem.name + ": " + problem.problem + " @" + std::to_string(problem.position) + "\n";
    }
    return text;
}

} // namespace

TEST(VerilogPreprocessor, IncludedFilesAreReadInPlace) {
    const auto reader = filesInMemory({
        {"cfg.vh", "`define WIDE // a comment\n`define W \"x\" 32\n"},
        {"inc/outer.vh", "`include \"inner.vh\"\nouter"},
        {"inc/inner.vh", "inner /* comment */"},
        {"ports.vh", "input a,\n`ifdef WIDE input [31:0] b `else input b `endif"},
        {"self.vh", "x `include \"self.vh\""},
        {"a.vh", "`include \"b.vh\""},
        {"b.vh", "`include \"a.vh\""},
    });
    struct Case {
        const char* what;
        std::string source;
        std::string read;
        std::string problems;
    };
    const std::vector<Case> cases = {
        {"an included file's macros decide an `ifdef behind it",
         "`include \"cfg.vh\"\n`ifdef WIDE\nwide `W\n`else\nnarrow\n`endif", "\n\n\n\nwide \" \" 32\n\n\n", ""},
        {"a file included by an included file is read beside it", "`include \"inc/outer.vh\"", "inner\nouter", ""},
        {"an included file's text stands where its directive stood", "module m(\n`include \"ports.vh\"\n);",
         "module m(\ninput a,\ninput b\n);", ""},
        {"an `include in a branch that is off is not read", "`ifdef NO\n`include \"missing.vh\"\n`endif\nx", "\n\n\nx",
         ""},
        {"a file that cannot be read is noted with where its text would stand", "ab\n`include \"missing.vh\"\ncd",
         "ab\n\ncd", "missing.vh: there is no such file @24\n"},
        {"a file that includes itself", "`include \"self.vh\"", "x",
         "self.vh: it is included again from within itself @38\n"},
        {"two files that include each other", "`include \"a.vh\"", "",
         "a.vh: it is included again from within itself @45\n"},
        {"a file named by a macro", "`define F \"cfg.vh\"\n`include `F", "\n",
         "`F: its file is named by a macro, which is not read @30\n"},
        {"a file named without quotes", "`include cfg.vh\nx", "\nx", "cfg.vh: it names no file in quotes @15\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ostrel::verilog::PreprocessedSource result = preprocess(c.source, reader);
        EXPECT_EQ(readLines(result.text), c.read);
        // Positions are offsets in the resulting text, just behind the blanked directive. For
        // missing.vh that is 3 for "ab" and its line break, 9 for `include and a space, and 12 for
        // the quoted name: 24. For self.vh, the 18 characters of the outer directive come before
        // the 20 of the included text: 38.
        EXPECT_EQ(problemsOf(result), c.problems);
    }
    // Without a reader nothing is read, and each `include says so.
    EXPECT_EQ(problemsOf(preprocess("`include \"cfg.vh\"")), "cfg.vh: included files are not read here @17\n");
}

TEST(VerilogPreprocessor, IncludesStayBounded) {
    // Each file includes the next one, deeper than files may nest.
    std::map<std::string, std::string> chain;
    for (int i = 0; i < 40; ++i) {
        chain["f" + std::to_string(i) + ".vh"] =
            "<" + std::to_string(i) + "> `include \"f" + std::to_string(i + 1) + ".vh\"";
    }
    const ostrel::verilog::PreprocessedSource deep = preprocess("`include \"f0.vh\"", filesInMemory(chain));
    // The files f0 to f15 are the 16 levels allowed. The `include of f16 is refused, so its "<16>"
    // must not appear, and as nothing behind it is read, there is exactly one problem.
    EXPECT_EQ(readLines(deep.text).find("<16>"), std::string::npos);
    EXPECT_NE(readLines(deep.text).find("<15>"), std::string::npos);
    ASSERT_EQ(deep.includeProblems.size(), 1u);
    EXPECT_EQ(deep.includeProblems[0].name, "f16.vh");
    EXPECT_EQ(deep.includeProblems[0].problem, "included files nest deeper than 16");

    // A file included again and again is read once, and the included text in all is bounded.
    int reads = 0;
    const std::string big(std::size_t{1} << 20, 'x');
    std::string source;
    for (int i = 0; i < 40; ++i) {
        source += "`include \"big.vh\"\n";
    }
    const ostrel::verilog::PreprocessedSource many = preprocess(source, filesInMemory({{"big.vh", big}}, &reads));
    EXPECT_EQ(reads, 1);
    // The source's own size is added because its directives stay in the text as blanks beside what
    // was included.
    EXPECT_LE(many.text.size(), source.size() + ostrel::verilog::kMaxIncludedBytes);
    // Each `include that no longer fits notes its own problem, so of the 40 all are reported but
    // the whole 1 MiB copies that the limit holds.
    ASSERT_EQ(many.includeProblems.size(), 40u - ostrel::verilog::kMaxIncludedBytes / big.size());
    EXPECT_EQ(many.includeProblems.back().problem, "the included files hold more than 16 MB in all");
}

TEST(VerilogPreprocessor, ExpansionsStayBounded) {
    // Each macro twice the one before: 2^40 copies if expanded in full.
    std::string source = "`define M0 xxxxxxxxxxxxxxxx\n";
    // M1 is `M0`M0, M2 is `M1`M1 and so on. M0 has 16 characters, so `M40 in full would be 2^44 of
    // them.
    for (int i = 1; i <= 40; ++i) {
        source += "`define M" + std::to_string(i) + " `M" + std::to_string(i - 1) + "`M" + std::to_string(i - 1) + "\n";
    }
    source += "`M40\n";
    const ostrel::verilog::PreprocessedSource bomb = preprocess(source);
    EXPECT_LE(bomb.text.size(), source.size() + (std::size_t{1} << 20));
    // Without this the loop below would pass on an empty map, having checked nothing.
    EXPECT_FALSE(bomb.macroProblems.empty());
    for (const auto& [macro, problem] : bomb.macroProblems) {
        EXPECT_EQ(problem, "expands too far") << macro;
    }

    // Uses whose arguments are never closed do not each look through the rest of the file.
    std::string unclosed = "`define M(a) a\n";
    // The source is about a million characters long. Were each of the 200000 uses to search to its
    // end, the test would take some 10^11 steps; no time is asserted, so slow reading shows only
    // as a test that hardly finishes.
    for (int i = 0; i < 200000; ++i) {
        unclosed += "`M(x ";
    }
    const ostrel::verilog::PreprocessedSource open = preprocess(unclosed);
    EXPECT_EQ(open.macroProblems.at("M"), "is used with arguments that are not closed");
    // Nor do definitions whose formal arguments are never closed: those end with their line.
    std::string definitions;
    for (int i = 0; i < 200000; ++i) {
        definitions += "`define D(a (\n";
    }
    definitions += "`D(1)";
    EXPECT_EQ(preprocess(definitions).macroProblems.at("D"), "has formal arguments that are not read");

    // A chain of macros as long as a file may hold is expanded without recursion.
    std::string chain;
    // Each macro names one defined on a later line, which works because a macro's text is expanded
    // where it is used and not where it is defined.
    for (int i = 0; i < 20000; ++i) {
        chain += "`define C" + std::to_string(i) + " `C" + std::to_string(i + 1) + "\n";
    }
    chain += "`define C20000 end\n`C0";
    const std::string text = preprocess(chain).text;
    // The last character that is no blank should be the "d" of "end", and two before it is the
    // "e". If the text held only blanks, the position would be out of range and substr would
    // throw, which fails the test too.
    EXPECT_EQ(text.substr(text.find_last_not_of(" \n") - 2), "end");
}
