#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/VerilogPortParser.h"
#include "support/LogCapture.h"

using ostrel::Port;
using ostrel::VerilogParser;

namespace {

struct Parsed {
    std::string moduleName;
    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<Port> inouts;
    std::string diagnostics;
};

// What the parser logged, without the time and level in front of each entry; an entry may span several lines.
std::string diagnosticsOf(const ostrel_test::LogCapture& log) {
    static const std::regex prefix(R"(^\d\d:\d\d:\d\d \[WARNING\] )", std::regex::multiline);
    return std::regex_replace(log.text(), prefix, "");
}

Parsed parse(const std::string& source) {
    ostrel_test::LogCapture log;
    const VerilogParser parser(source);
    Parsed parsed{parser.getModuleName(), parser.getPorts(),  parser.getInputs(),
                  parser.getOutputs(),    parser.getInouts(), diagnosticsOf(log)};
    return parsed;
}

std::vector<Port> withDirection(const std::vector<Port>& ports, const std::string& direction) {
    std::vector<Port> result;
    for (const Port& port : ports) {
        if (port.direction == direction) {
            result.push_back(port);
        }
    }
    return result;
}

int64_t width(const std::string& range, const std::string& header = "") {
    const VerilogParser parser("module m " + header + " (input a);");
    return parser.evaluateRange(range);
}

} // namespace

TEST(VerilogParser, HeaderCases) {
    struct Case {
        std::string source;
        std::string moduleName;
        std::vector<Port> ports;
        std::string diagnostics;
    };
    const std::vector<Case> cases = {
        {"module m #(parameter W = 8) (input wire [W-1:0] a, output reg b, inout c);",
         "m",
         {{"input", "wire", 8, "a"}, {"output", "reg", 1, "b"}, {"inout", "", 1, "c"}},
         ""},
        {"module m(input [7:0] a, b);", "m", {{"input", "", 8, "a"}}, "Unmatched declaration:  b\n"},
        {"module m(input a b);", "m", {{"input", "", 1, "a"}, {"input", "", 1, "b"}}, ""},
        {"module m(output reg signed [15:0] y);", "m", {{"output", "reg", 16, "y"}}, ""},
        {"module m(input unsigned[3:0] y);", "m", {{"input", "", 4, "y"}}, ""},
        {"module m(input logic [0:7] x);", "m", {{"input", "logic", 8, "x"}}, ""},
        // Only the first module is read.
        {"module first(input a);\nendmodule\nmodule second(output b);", "first", {{"input", "", 1, "a"}}, ""},
        // Comments: a commented-out header in front, a block comment spanning lines, a comment inside the list.
        {"// module fake(input z);\n/* module other(\n input q); */\nmodule real_one(input /* x */ a // y\n);",
         "real_one",
         {{"input", "", 1, "a"}},
         ""},
        // A trailing comma adds no piece; two commas in a row add an empty one.
        {"module m(input a,);", "m", {{"input", "", 1, "a"}}, ""},
        {"module m(input a,,output b);",
         "m",
         {{"input", "", 1, "a"}, {"output", "", 1, "b"}},
         "Unmatched declaration: \n"},
        // Piece reported exactly as split, leading line break included.
        {"module m(\n  wire x,\n  input y\n);", "m", {{"input", "", 1, "y"}}, "Unmatched declaration: \n  wire x\n"},
        // Verilog's own net type with nothing behind it declares nothing: it is never a name. A word that only
        // SystemVerilog reserves is a name there, as Verilog-2001 allows.
        {"module m(input wire);", "m", {}, "Unmatched declaration: input wire\n"},
        {"module m(input [3:0] logic);", "m", {{"input", "", 4, "logic"}}, ""},
        // Commas inside a range do not split; "2,1" is no bound, so the width is not read (see getWarnings).
        {"module m(input [2,1:0] a);", "m", {{"input", "", 0, "a"}}, ""},
        {"module m;", "", {}, "Module not found in the provided code.\n"},
        {"submodule x(input a);", "", {}, "Module not found in the provided code.\n"},
        {"", "", {}, "Module not found in the provided code.\n"},
        // Ports declared in the body only.
        {"module m(a, b);\ninput a;\noutput b;", "m", {}, "Unmatched declaration: a\nUnmatched declaration:  b\n"},
        // A parameter list whose value holds parentheses ends at the ")" that the port list's "(" follows; the
        // value "(4)" is 4.
        {"module m #(parameter W = (4)) (input [W:1] a);", "m", {{"input", "", 4, "a"}}, ""},
        {"module m #(parameter W = 4) (input [W:1] a);", "m", {{"input", "", 4, "a"}}, ""},
        // A module header without the closing ";" is no header; the next one is read.
        {"module a(input x)\nmodule b(input y);", "a", {}, "Unmatched declaration: input x)\nmodule b(input y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Parsed parsed = parse(c.source);
        EXPECT_EQ(parsed.moduleName, c.moduleName);
        EXPECT_EQ(parsed.ports, c.ports);
        EXPECT_EQ(parsed.diagnostics, c.diagnostics);
        EXPECT_EQ(parsed.inputs, withDirection(c.ports, "input"));
        EXPECT_EQ(parsed.outputs, withDirection(c.ports, "output"));
        EXPECT_EQ(parsed.inouts, withDirection(c.ports, "inout"));
    }
}

TEST(VerilogParser, RangeWidths) {
    struct Case {
        std::string range;
        std::string header;
        int64_t width;
    };
    const std::vector<Case> cases = {
        {"[7:0]", "", 8},
        {"[0:7]", "", 8},
        {"[7]", "", 1},
        {"[ 7 : 0 ]", "", 8},
        {"[W-1:0]", "#(parameter W = 8)", 8},
        {"[ W - 1 : 0 ]", "#(parameter W = 8)", 8},
        {"[2+3*4:1]", "", 14}, // multiplication first: 2+(3*4)
        {"[2*-3:0]", "", 7},   // -6
        {"[8--1:0]", "", 10},  // 9
        // What cannot be evaluated gives no width (0), never a guessed one.
        {"[8+:0]", "", 0}, // an operand is missing
        {"[8-:0]", "", 0},
        {"[8*:0]", "", 0},
        {"[-:0]", "", 0},
        {"[:5]", "", 0},    // empty bound
        {"[8/0:0]", "", 0}, // division by zero
        {"[8/:0]", "", 0},
        {"[N-1:0]", "", 0}, // unknown name
        {"[8%2:0]", "", 1}, // 8 modulo 2
        {"[8(:0]", "", 0},
        {"[7/2:0]", "", 4},                         // truncating division
        {"[-7/2:0]", "", 4},                        // -3
        {"[3:1:0]", "", 0},                         // second bound "1:0" is no expression
        {"[99999999999:0]", "", 0},                 // a plain number is a 32-bit integer
        {"[2147483647+1:0]", "", 2147483649},       // 32-bit integers wrap: the bound is -2147483648
        {"[(-2147483647-1)/-1:0]", "", 2147483649}, // the quotient wraps too
        {"[WIDTH-1:0]", "#(parameter W = 2, parameter WIDTH = 16)", 16},
        {"[N:0]", "#(parameter N = 2*4)", 9},
        {"[M:0]", "#(parameter M = X)", 0},
        {"[B:0]", "#(parameter A = 1, B = 2)", 3},           // B is declared by the same keyword
        {"[A:0]", "#(parameter A = 1, parameter A = 5)", 0}, // declared twice
        {"[A:0]", "#(parameter A = -5)", 6},
        {"[A:0]", "#(parameter A = 3000000000)", 0},
        {"[A:0]", "#(parameter A = )", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range + " " + c.header);
        EXPECT_EQ(width(c.range, c.header), c.width);
    }
}

TEST(VerilogParser, RangeWidthIsTheWholeDistanceOfItsBounds) {
    // 2147483647 - (-2147483648) + 1 does not fit 32 bits, and need not.
    EXPECT_EQ(width("[2147483647:-2147483647-1]"), int64_t{1} << 32);
    EXPECT_EQ(width("[64'sh7FFF_FFFF_FFFF_FFFE:0]"), INT64_MAX);
    // Wider than any width can be: not read.
    EXPECT_EQ(width("[64'sh7FFF_FFFF_FFFF_FFFF:-1]"), 0);
    EXPECT_EQ(width("[64'hFFFF_FFFF_FFFF_FFFF:0]"), 0);
}

TEST(VerilogParser, GettersReturnTheSameCopiesEachTime) {
    const VerilogParser parser("module m(input a, output b);");
    EXPECT_EQ(parser.getPorts(), parser.getPorts());
    EXPECT_EQ(parser.getPorts().size(), 2u);
    EXPECT_EQ(parser.getModuleName(), "m");
}

TEST(VerilogParser, LargeComment) {
    std::string source = "/*" + std::string(1 << 20, 'x') + "*/ // " + std::string(1 << 20, '/') + "\n";
    source += "module big(input a);";
    const Parsed parsed = parse(source);
    EXPECT_EQ(parsed.moduleName, "big");
    EXPECT_EQ(parsed.ports, (std::vector<Port>{{"input", "", 1, "a"}}));
}

TEST(VerilogParser, UnterminatedBlockCommentAndHugeUnclosedHeader) {
    const std::string source = "module m /*" + std::string(1 << 20, ' ') + "(input a" + std::string(1 << 20, ' ');
    const Parsed parsed = parse(source);
    EXPECT_EQ(parsed.moduleName, "");
    EXPECT_EQ(parsed.diagnostics, "Module not found in the provided code.\n");
}

TEST(VerilogParser, ManyPorts) {
    std::string source = "module wide #(parameter W = 8) (\n";
    for (int i = 0; i < 5000; ++i) {
        source += "  input wire [W-1:0] in" + std::to_string(i) + ",\n";
    }
    source += "  output reg out);\n";
    const Parsed parsed = parse(source);
    ASSERT_EQ(parsed.ports.size(), 5001u);
    EXPECT_EQ(parsed.inputs.size(), 5000u);
    EXPECT_EQ(parsed.inputs[4999], (Port{"input", "wire", 8, "in4999"}));
    EXPECT_EQ(parsed.outputs, (std::vector<Port>{{"output", "reg", 1, "out"}}));
    EXPECT_EQ(parsed.diagnostics, "");
}

TEST(VerilogParser, LongPieceWithManyBlanksIsReadWithoutTryingEverySplit) {
    const std::string blanks(1 << 20, ' ');
    Parsed parsed = parse("module m(input" + blanks + "wire" + blanks + "signed" + blanks + "[3:0]" + blanks + "%);");
    EXPECT_TRUE(parsed.ports.empty());
    EXPECT_EQ(parsed.diagnostics.substr(0, 28), "Unmatched declaration: input");
    parsed = parse("module m(input" + blanks + "wire" + blanks + ");");
    EXPECT_TRUE(parsed.ports.empty()); // blanks after the net type are the name list
    EXPECT_EQ(parsed.diagnostics, "");
}

// The entry for `empty` empty pieces: the first twenty listed, the rest counted.
std::string emptyPiecesReport(std::size_t empty) {
    std::string report;
    for (std::size_t i = 0; i < std::min<std::size_t>(empty, 20); ++i) {
        report += "Unmatched declaration: \n";
    }
    if (empty > 20) {
        report += "(" + std::to_string(empty - 20) + " more unmatched declarations not listed)\n";
    }
    return report;
}

TEST(VerilogParser, UnmatchedPiecesAreLoggedOnceWithACap) {
    struct Case {
        std::string ports;
        std::string diagnostics;
    };
    const std::string longPiece = " " + std::string(300, 'x') + "%";
    const std::vector<Case> cases = {
        {"input a, %, output b", "Unmatched declaration:  %\n"},
        {std::string(20, ','), emptyPiecesReport(20)},
        {std::string(21, ','), emptyPiecesReport(21)},
        {std::string(1 << 20, ','), emptyPiecesReport(1 << 20)},
        {"input a," + longPiece, "Unmatched declaration: " + longPiece.substr(0, 200) + "... (" +
                                     std::to_string(longPiece.size() - 200) + " more bytes)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports.substr(0, 40) + " (" + std::to_string(c.ports.size()) + " bytes)");
        ostrel_test::LogCapture log;
        const VerilogParser parser("module m(" + c.ports + ");");
        EXPECT_EQ(parser.getModuleName(), "m");
        const std::string text = log.text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '['), 1) << text.substr(0, 400); // one entry
        EXPECT_EQ(diagnosticsOf(log), c.diagnostics);
    }
}

TEST(VerilogParser, ManyModuleKeywordsWithoutHeader) {
    std::string source;
    for (int i = 0; i < 20000; ++i) {
        source += "module m #( x ) ( y ";
    }
    EXPECT_EQ(parse(source).diagnostics, "Module not found in the provided code.\n");
}

TEST(VerilogParser, ManyParametersLongerNamesFirst) {
    std::string header = "#(";
    for (int i = 0; i < 1000; ++i) {
        header += "parameter P" + std::to_string(i) + " = " + std::to_string(i) + ",\n";
    }
    header += ")";
    EXPECT_EQ(width("[P999-P10:0]", header), 990);
    EXPECT_EQ(width("[P1*P12:P0]", header), 13);
}

TEST(VerilogParser, DigitNamedParametersCannotBlowUpARange) {
    std::string header = "#(";
    for (int d = 0; d < 10; ++d) {
        header += "parameter " + std::to_string(d) + " = -2147483648, ";
    }
    header += ")";
    EXPECT_EQ(width("[" + std::string(1000, '4') + ":0]", header), 0); // no 32-bit number
}

// Random headers built from the pieces the grammar cares about, checked against the standard matcher.
TEST(VerilogParser, AgreesWithRegularExpressionReading) {
    const std::vector<std::string> tokens = {
        "module", "m",        " ",         "  ",      "\n",    "\r",     "\t",    "(",    ")",   "[",
        "]",      "#",        ";",         ",",       "input", "output", "inout", "wire", "reg", "logic",
        "signed", "unsigned", "[3:0]",     "[W-1:0]", "a",     "b1",     "_c",    "//",   "/*",  "*/",
        "*",      "/",        "parameter", "W",       "=",     "8",      "-",     "+",    "x",   ":",
        "%",      "bit",      "tri",       "integer", "byte",  "var",    "\"",    "'",    "\\"};
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string source = round % 2 == 0 ? "module m #(parameter W = 4) (" : "";
        const int length = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            source += tokens[random() % tokens.size()];
        }
        if (round % 3 == 0) {
            source += ");";
        }
        SCOPED_TRACE(source);
        const Parsed parsed = parse(source);
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        const VerilogParser ranges(source);
        const ostrel_test::ReferenceResult expected = ostrel_test::referenceVerilog(
            source, [&](const std::string& range) { return ranges.evaluateRange(range); });
        ASSERT_EQ(parsed.moduleName, expected.moduleName);
        ASSERT_EQ(parsed.ports, expected.ports);
        ASSERT_EQ(parsed.diagnostics, expected.diagnostics);
    }
}

// Random parameter lists whose values use the parameters in front of them, with and without a keyword of their own,
// checked against the values worked out while the list was written.
TEST(VerilogParser, ParameterListsUseEarlierParameters) {
    std::mt19937 random(777);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::pair<std::string, int64_t>> known;
        std::string list;
        const std::size_t count = 1 + pick(5);
        for (std::size_t i = 0; i < count; ++i) {
            // A value: a literal, or an earlier parameter, combined by + - * in parentheses or not.
            const auto term = [&]() -> std::pair<std::string, int64_t> {
                if (!known.empty() && pick(2) == 0) {
                    return known[pick(known.size())];
                }
                const int64_t literal = static_cast<int64_t>(pick(40));
                return {std::to_string(literal), literal};
            };
            auto [text, value] = term();
            bool sum = false; // whether the text is a sum or difference outside parentheses
            for (std::size_t operations = pick(3); operations > 0; --operations) {
                const auto [operand, operandValue] = term();
                const std::size_t op = pick(3);
                // Multiplication binds tighter: a sum it multiplies needs parentheses.
                const bool parenthesise = (op == 2 && sum) || pick(3) == 0;
                text = (parenthesise ? "(" + text + ")" : text) + std::string("+-*").substr(op, 1) + operand;
                sum = op != 2 || (sum && !parenthesise);
                value = op == 0 ? value + operandValue : op == 1 ? value - operandValue : value * operandValue;
                value = static_cast<int32_t>(static_cast<uint32_t>(value)); // 32-bit integers wrap
            }
            const std::string name = "P" + std::to_string(i);
            const bool keyword = i == 0 || pick(2) == 0;
            list += (i == 0 ? "" : (pick(2) == 0 ? ",\n" : ", ")) + std::string(keyword ? "parameter " : "") + name +
                    (pick(2) == 0 ? " = " : "=") + text;
            known.emplace_back(name, value);
        }
        const std::string source = "module m #(" + list + ") (input a);";
        SCOPED_TRACE(source);
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        const VerilogParser parser(source);
        for (const auto& [name, value] : known) {
            ASSERT_EQ(parser.evaluateRange("[" + name + ":0]"), (value < 0 ? -value : value) + 1) << name;
        }
        EXPECT_EQ(parser.evaluateRange("[P" + std::to_string(count) + ":0]"), 0); // not declared
    }
}

// What cannot be evaluated gives the port no width, and a warning naming the port and why.
TEST(VerilogParser, UnreadableWidthsAreWarnedOfNotGuessed) {
    struct Case {
        std::string source;
        std::vector<Port> ports;
        std::vector<ostrel::PortWarning> warnings;
    };
    const std::vector<Case> cases = {
        {"module m(input [`EXT_W-1:0] d, output q);",
         {{"input", "", 0, "d"}, {"output", "", 1, "q"}},
         {{"d", "`EXT_W is not defined in this file"}}},
        {"module m(input [W-1:0] a b);",
         {{"input", "", 0, "a"}, {"input", "", 0, "b"}},
         {{"a", "W is not a parameter of the module"}, {"b", "W is not a parameter of the module"}}},
        {"module m #(parameter real F = 1.5) (input [F:0] a);",
         {{"input", "", 0, "a"}},
         {{"a", "F: real values are not read"}}},
        {"module m #(parameter W = 0) (output [8/W:0] a);", {{"output", "", 0, "a"}}, {{"a", "division by zero"}}},
        {"`define MAX(a, b) ((a) > (b) ? (a) : (b))\nmodule m(input [`MAX(2, 3):0] a);",
         {{"input", "", 0, "a"}},
         {{"a", "`MAX takes arguments"}}},
        {"module m(input [$bits(x)-1:0] a);", {{"input", "", 0, "a"}}, {{"a", "$bits is not read"}}},
        {"module m(inout [4'bx1:0] a);", {{"inout", "", 0, "a"}}, {{"a", "4'bx1 has x or z bits"}}},
        {"module m(input [{2{1'b1}}:0] a);", {{"input", "", 0, "a"}}, {{"a", "concatenations are not read"}}},
        {"module m #(parameter W = \"x\") (input [W:0] a);",
         {{"input", "", 0, "a"}},
         {{"a", "W: a string is not a number"}}},
        // What is read keeps its width and gives no warning.
        {"module m #(parameter W = 8) (input [W-1:0] a, output [3:0] b, input c);",
         {{"input", "", 8, "a"}, {"output", "", 4, "b"}, {"input", "", 1, "c"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Parsed parsed = parse(c.source);
        EXPECT_EQ(parsed.ports, c.ports);
        EXPECT_EQ(VerilogParser(c.source).getWarnings(), c.warnings);
    }
}
