#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/sources/VerilogPreprocessor.h"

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
        {"`define MAX(a, b) ((a) > (b) ? (a) : (b))\n`MAX(1, 2)", "\n`MAX(1, 2)", "MAX", "takes arguments"},
        {"`define A `A+1\n`A", "\n`A+1", "A", "refers to itself"},
        {"`define A `B\n`define B `A\n`A", "\n\n`A", "A", "refers to itself"},
    };
    for (const Case& c : cases) {
        const ostrel::verilog::PreprocessedSource result = preprocess(c.source);
        EXPECT_EQ(readLines(result.text), c.read) << c.source;
        ASSERT_TRUE(result.macroProblems.contains(c.macro)) << c.source;
        EXPECT_EQ(result.macroProblems.at(c.macro), c.problem) << c.source;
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

    // A chain of macros as long as a file may hold is expanded without recursion.
    std::string chain;
    for (int i = 0; i < 20000; ++i) {
        chain += "`define C" + std::to_string(i) + " `C" + std::to_string(i + 1) + "\n";
    }
    chain += "`define C20000 end\n`C0";
    const std::string text = preprocess(chain).text;
    EXPECT_EQ(text.substr(text.find_last_not_of(" \n") - 2), "end");
}
