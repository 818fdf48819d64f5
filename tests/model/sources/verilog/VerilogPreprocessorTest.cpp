#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/sources/IncludeBudget.h"
#include "model/sources/verilog/VerilogPreprocessor.h"

using ostrel::verilog::preprocess;

namespace {

// The preprocessed text line by line, each line's blanks folded into one and trimmed: what is read, and on which line.
std::string readLines(const std::string& text) {
    std::string result;
    std::string line;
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
        {"a formal argument joined by ``", "`define PFX(x) in_``x\n`PFX(a), `PFX(b)", "\nin_a, in_b"},
        {"formal arguments joined on both sides of ``", "`define CAT(a, b) a``_``b\n`CAT(x, y)", "\nx_y"},
        {"`` joins in a macro without arguments too", "`define J a``b\n`J", "\nab"},
        {"a macro within its own arguments", "`define MAX(a, b) ((a)>(b)?(a):(b))\n`MAX(`MAX(0,1),31)",
         "\n((((0)>(1)?(0):(1)))>(31)?(((0)>(1)?(0):(1))):(31))"},
        {"an argument is expanded before it is joined", "`define X foo\n`define CAT(a, b) a``b\n`CAT(`X, bar)",
         "\n\nfoobar"},
        {"a default is expanded where the macro is used", "`define W 4\n`define R(n = `W) [n-1:0]\n`R()",
         "\n\n[4-1:0]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readLines(preprocess(c.source).text), c.read) << c.what;
    }
}

TEST(VerilogPreprocessor, MacrosLeftAsWrittenSayWhy) {
    struct Case {
        std::string source;
        std::string read;
        std::string macro;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"`define A `A+1\n`A", "\n`A+1", "A", "refers to itself"},
        {"`define A `B\n`define B `A\n`A", "\n\n`A", "A", "refers to itself"},
        {"`define MAX(a, b) a\n`MAX + 1", "\n`MAX + 1", "MAX", "is used without its arguments"},
        {"`define MAX(a, b) a\n`MAX(1, 2, 3)", "\n`MAX(1, 2, 3)", "MAX", "takes 2 arguments, not 3"},
        {"`define MAX(a, b) a\n`MAX(1)", "\n`MAX(1)", "MAX", "takes 2 arguments, not 1"},
        {"`define MAX(a, b) a\n`MAX((1, 2)", "\n`MAX((1, 2)", "MAX", "is used with arguments that are not closed"},
        {"`define M(1) a\n`M(2)", "\n`M(2)", "M", "has formal arguments that are not read"},
        // Within its own text, a macro refers to itself also where its arguments or another macro's carry it.
        {"`define F(x) `F(x)\n`F(1)", "\n`F(1)", "F", "refers to itself"},
        {"`define A `G(`A)\n`define G(x) x\n`A", "\n\n`A", "A", "refers to itself"},
    };
    for (const Case& c : cases) {
        const ostrel::verilog::PreprocessedSource result = preprocess(c.source);
        EXPECT_EQ(readLines(result.text), c.read) << c.source;
        ASSERT_TRUE(result.macroProblems.contains(c.macro)) << c.source;
        EXPECT_EQ(result.macroProblems.at(c.macro), c.problem) << c.source;
    }
}

namespace {

// Included files held in memory, by their path; a file's path is its name joined to the folder of the file that
// includes it.
ostrel::verilog::IncludeReader filesInMemory(std::map<std::string, std::string> files, int* reads = nullptr) {
    return [files = std::move(files), reads](std::string_view name, std::string_view including) {
        if (reads != nullptr) {
            ++*reads;
        }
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
    EXPECT_LE(many.text.size(), source.size() + ostrel::kMaxIncludeReading);
    ASSERT_EQ(many.includeProblems.size(), 40u - ostrel::kMaxIncludeReading / big.size());
    EXPECT_EQ(many.includeProblems.back().problem,
              "the included files hold more than 16 MB in all, each counted as at least 16 KB");
}

// Every `include spends from the budget of included text, its file found or not: many distinct names that no file
// answers ask the file system no more often than the budget allows.
TEST(VerilogPreprocessor, IncludesOfMissingFilesSpendTheBudgetToo) {
    int reads = 0;
    std::string source;
    for (int i = 0; i < 100000; ++i) {
        source += "`include \"missing" + std::to_string(i) + ".vh\"\n";
    }
    const ostrel::verilog::PreprocessedSource result = preprocess(source, filesInMemory({}, &reads));
    const std::size_t allowed = ostrel::kMaxIncludeReading / ostrel::kLeastIncludeCost;
    EXPECT_EQ(reads, static_cast<int>(allowed));
    ASSERT_EQ(result.includeProblems.size(), 100000u);
    EXPECT_EQ(result.includeProblems[allowed - 1].problem, "there is no such file");
    EXPECT_EQ(result.includeProblems[allowed].problem,
              "the included files hold more than 16 MB in all, each counted as at least 16 KB");
    EXPECT_EQ(result.includeProblems.back().problem, result.includeProblems[allowed].problem);
}

// Where the text of each included file stands, so that the modules it holds can be told from the source's own.
TEST(VerilogPreprocessor, IncludedTextIsMarked) {
    const auto reader = filesInMemory({{"a.vh", "aaa `include \"b.vh\""}, {"b.vh", "bb"}});
    const ostrel::verilog::PreprocessedSource result = preprocess("x\n`include \"a.vh\"\ny `include \"a.vh\"", reader);
    ASSERT_EQ(result.includedText.size(), 2u);
    const std::string_view text = result.text;
    EXPECT_EQ(readLines(std::string(text.substr(result.includedText[0].start,
                                                result.includedText[0].end - result.includedText[0].start))),
              "aaa bb");
    EXPECT_EQ(text.substr(0, result.includedText[0].start), "x\n" + std::string(15, ' '));
    EXPECT_EQ(readLines(std::string(text.substr(result.includedText[1].start))), "aaa bb");
}

// Conditionals that do not match are told with the line of the directive at fault, in the source or in the file
// that holds it; a conditional an included file opens may be closed by the file that includes it.
TEST(VerilogPreprocessor, ConditionalsThatDoNotMatchAreTold) {
    const auto reader = filesInMemory(
        {{"guard.vh", "`ifndef GUARD\n`define GUARD\n"}, {"open.vh", "\n\n`ifdef X\n"}, {"stray.vh", "\n`endif\n"}});
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {"matched", "`ifdef A\n`elsif B\n`else\n`endif\n", {}},
        {"an `ifdef not closed", "module m;\n\n`ifdef A\nx\n", {"Line 3: `ifdef is not closed by `endif"}},
        {"the outermost of those not closed",
         "`ifndef A\n`ifdef B\n`endif\n  `ifdef C\n",
         {"Line 1: `ifndef is not closed by `endif"}},
        {"an `endif too many", "`ifdef A\n`endif\n`endif\n", {"Line 3: `endif without `ifdef"}},
        {"lines ended as any system ends them", "a\r\nb\rc\n`endif\n", {"Line 4: `endif without `ifdef"}},
        {"`else and `elsif without `ifdef, told as one",
         "a\n`else\nb\n`elsif X\n`ifdef Y\n",
         {"Line 2: `else without `ifdef (and 1 more such directives)", "Line 5: `ifdef is not closed by `endif"}},
        {"a conditional an included file opens, closed by the source", "`include \"guard.vh\"\nx\n`endif\n", {}},
        {"one an included file opens and nothing closes",
         "`include \"open.vh\"\n",
         {"Line 3 of open.vh: `ifdef is not closed by `endif"}},
        {"one an included file closes", "`ifndef A\n`include \"stray.vh\"\n", {}},
        {"an `include in a branch that is off closes nothing",
         "`ifdef A\n`include \"stray.vh\"\n",
         {"Line 1: `ifdef is not closed by `endif"}},
        {"an `endif in an included file with nothing open",
         "`include \"stray.vh\"\n",
         {"Line 2 of stray.vh: `endif without `ifdef"}},
        // What an `include not read could open or close is told as the `include's (see WhatAnUnreadIncludeCouldChange).
        {"not closed, around an `include not read", "`ifndef A\n`include \"missing.vh\"\n", {}},
        {"an `endif behind an `include not read", "`include \"missing.vh\"\n`endif\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(preprocess(c.source, reader).problems, c.problems);
    }
}

// An `include that is not read could have defined or undefined any macro, and opened or closed conditionals: the text
// that any of that decides depends on it, from the first such place on.
TEST(VerilogPreprocessor, WhatAnUnreadIncludeCouldChange) {
    const auto reader = filesInMemory({{"cfg.vh", "`define W 8\n"}});
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::optional<std::size_t>> firstDependent; // of each `include not read, in order
    };
    const std::string missing = "`include \"missing.vh\"\n"; // 22 bytes; where its text would stand: at 21
    const std::string other = "`include \"other.vh\"\n";     // 20 bytes
    const std::vector<Case> cases = {
        {"nothing uses a macro behind it", missing + "module m(input a);", {std::nullopt}},
        {"a macro used behind it, defined or not", missing + "abc `W", {26}},
        {"a macro defined in front of it and used behind it", "`define W 8\n" + missing + "`W", {34}},
        {"a macro that a macro defined behind it uses", missing + "`define A `W\n`A", {35}},
        {"a macro defined behind it", missing + "`define W 8\n`W", {std::nullopt}},
        {"a macro undefined behind it, and tested", missing + "`undef W\n`ifdef W\n`endif", {std::nullopt}},
        {"a macro tested behind it", missing + "`ifdef W\n`endif", {22}},
        {"a macro tested in a branch that is off",
         missing + "`define A\n`ifndef A\n`ifdef W\n`endif\n`endif",
         {std::nullopt}},
        {"all macros undefined behind it", missing + "`undefineall\n`ifdef W\n`W\n`endif", {std::nullopt}},
        {"only those in front of the last definition", missing + "`define W 8\n" + other + "`W", {std::nullopt, 54}},
        {"a macro an included file that is read uses", missing + "`include \"cfg.vh\"\n`W", {std::nullopt}},
        {"an `endif it may have opened, from where it stands", "x" + missing + "`endif", {22}},
        {"an `ifdef it may have closed", "`ifndef A\n" + missing, {31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ostrel::verilog::PreprocessedSource result = preprocess(c.source, reader);
        std::vector<std::optional<std::size_t>> firstDependent;
        for (const ostrel::verilog::IncludeProblem& include : result.includeProblems) {
            firstDependent.push_back(include.firstDependent);
        }
        EXPECT_EQ(firstDependent, c.firstDependent);
        EXPECT_TRUE(result.problems.empty());
    }
}

TEST(VerilogPreprocessor, ExpansionsStayBounded) {
    // Each macro twice the one before: 2^40 copies if expanded in full.
    std::string source = "`define M0 xxxxxxxxxxxxxxxx\n";
    for (int i = 1; i <= 40; ++i) {
        source += "`define M" + std::to_string(i) + " `M" + std::to_string(i - 1) + "`M" + std::to_string(i - 1) + "\n";
    }
    source += "`M40\n";
    const ostrel::verilog::PreprocessedSource bomb = preprocess(source);
    EXPECT_LE(bomb.text.size(), source.size() + (std::size_t{1} << 20));
    EXPECT_FALSE(bomb.macroProblems.empty());
    for (const auto& [macro, problem] : bomb.macroProblems) {
        EXPECT_EQ(problem, "expands too far") << macro;
    }

    // Uses whose arguments are never closed do not each look through the rest of the file.
    std::string unclosed = "`define M(a) a\n";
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

    // Arguments within arguments are expanded as deeply as kMaxArgumentNesting; a use left as written is left so with
    // its arguments, which are not read again by the use around it: with the allowance spent, each of forty nested
    // uses that fails must not make the one around it read its arguments once more (2^40 readings in all, which would
    // spend the allowance for reading arguments, so that the use of G behind them would not even be looked at).
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "`F(";
        }
        return text + "1" + std::string(static_cast<std::size_t>(depth), ')');
    };
    const ostrel::verilog::PreprocessedSource deepest = preprocess("`define F(x) x\n" + nested(100));
    EXPECT_EQ(deepest.macroProblems.at("F"), "is used with arguments nested more than 64 deep");
    const std::string half((std::size_t{1} << 19) - 1, 'h');
    const ostrel::verilog::PreprocessedSource spent =
        preprocess("`define F(x) x\n`define G(x) [x]\n`define H " + half + "\n`H`H\n" + nested(40) + "`G(7)");
    EXPECT_EQ(spent.macroProblems.at("F"), "expands too far");
    EXPECT_EQ(spent.macroProblems.at("G"), "expands too far");
    EXPECT_EQ(spent.text.substr(spent.text.size() - nested(40).size() - 5), nested(40) + "`G(7)");

    // A chain of macros as long as a file may hold is expanded without recursion.
    std::string chain;
    for (int i = 0; i < 20000; ++i) {
        chain += "`define C" + std::to_string(i) + " `C" + std::to_string(i + 1) + "\n";
    }
    chain += "`define C20000 end\n`C0";
    const std::string text = preprocess(chain).text;
    EXPECT_EQ(text.substr(text.find_last_not_of(" \n") - 2), "end");
}
