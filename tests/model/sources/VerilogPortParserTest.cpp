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
        // Commas inside a range do not split.
        {"module m(input [2,1:0] a);", "m", {{"input", "", 1, "a"}}, ""},
        {"module m;", "", {}, "Module not found in the provided code.\n"},
        {"submodule x(input a);", "", {}, "Module not found in the provided code.\n"},
        {"", "", {}, "Module not found in the provided code.\n"},
        // Ports declared in the body only.
        {"module m(a, b);\ninput a;\noutput b;", "m", {}, "Unmatched declaration: a\nUnmatched declaration:  b\n"},
        // A parameter list whose value holds parentheses ends at the ")" that the port list's "(" follows; the
        // value "(4)" has no leading number, so W is 0.
        {"module m #(parameter W = (4)) (input [W:1] a);", "m", {{"input", "", 2, "a"}}, ""},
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
        {"[2+3*4:1]", "", 20}, // strictly left to right: (2+3)*4
        {"[2*-3:0]", "", 7},   // -6
        {"[8--1:0]", "", 10},  // 9
        {"[8+:0]", "", 9},     // missing last operand counts as 0
        {"[8-:0]", "", 9},
        {"[8*:0]", "", 1},  // 8*0
        {"[-:0]", "", 1},   // lone sign
        {"[:5]", "", 6},    // empty bound
        {"[8/0:0]", "", 1}, // division by zero
        {"[8/:0]", "", 1},  // slash at the end
        {"[N-1:0]", "", 1}, // unknown name
        {"[8%2:0]", "", 1}, // unsupported operator
        {"[8(:0]", "", 1},
        {"[7/2:0]", "", 4},                    // truncating division
        {"[-7/2:0]", "", 4},                   // -3
        {"[3:1:0]", "", 4},                    // second bound "1:0" is an error
        {"[99999999999:0]", "", 1},            // outside 32 bits: the bound is 0
        {"[2147483647+1:0]", "", -2147483647}, // INT_MIN; 0 - INT_MIN + 1 wraps too
        {"[-2147483648/-1:0]", "", 1},         // quotient does not fit
        {"[WIDTH-1:0]", "#(parameter W = 2, parameter WIDTH = 16)", 16},
        {"[N:0]", "#(parameter N = 2*4)", 3},
        {"[M:0]", "#(parameter M = X)", 1},
        {"[B:0]", "#(parameter A = 1, B = 2)", 1}, // B lacks its own keyword
        {"[A:0]", "#(parameter A = 1, parameter A = 5)", 6},
        {"[A:0]", "#(parameter A = -5)", 6},
        {"[A:0]", "#(parameter A = 3000000000)", 1},
        {"[A:0]", "#(parameter A = )", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range + " " + c.header);
        EXPECT_EQ(width(c.range, c.header), c.width);
    }
}

TEST(VerilogParser, WideningHappensAfterWrapping) {
    // 2147483647 - (-2147483648) + 1 wraps to 0 in 32 bits.
    EXPECT_EQ(width("[2147483647:-2147483648]"), 0);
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
    EXPECT_EQ(width("[" + std::string(1000, '4') + ":0]", header), 1);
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

TEST(VerilogParser, ParametersAgreeWithRegularExpressionReading) {
    const std::vector<std::string> tokens = {"parameter", " ", "\n", "A", "B", "C", "=", "8",           "12",
                                             "-",         "+", "*",  "/", ",", "x", "(", "99999999999", "7 "};
    std::mt19937 random(777);
    for (int round = 0; round < 3000; ++round) {
        std::string parameterText;
        const int length = 1 + static_cast<int>(random() % 16);
        for (int i = 0; i < length; ++i) {
            parameterText += tokens[random() % tokens.size()];
        }
        const std::string source = "module m #(" + parameterText + ") (input a);";
        SCOPED_TRACE(source);
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        const VerilogParser parser(source);
        std::vector<std::pair<std::string, int>> parameters;
        const ostrel_test::ReferenceResult expected = ostrel_test::referenceVerilog(
            source, [](const std::string&) { return int64_t{1}; }, &parameters);
        if (expected.moduleName.empty()) {
            continue;
        }
        for (const std::string name : {"A", "B", "C"}) {
            int64_t expectedWidth = 1; // unknown name: the bound is 0
            for (const auto& [recorded, value] : parameters) {
                if (recorded == name) {
                    expectedWidth = value < 0 ? int64_t{1} - value : int64_t{value} + 1;
                }
            }
            ASSERT_EQ(parser.evaluateRange("[" + name + ":0]"), expectedWidth) << name;
        }
    }
}
