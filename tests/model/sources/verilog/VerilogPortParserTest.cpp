#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "model/sources/PortParserReference.h"
#include "model/sources/verilog/VerilogExpression.h"
#include "model/sources/verilog/VerilogModuleHeader.h"
#include "model/sources/verilog/VerilogPortParser.h"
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

// The width the parser gives a port declared with `range` in a module with the parameter list `header`; -1 when no
// port is read.
int64_t width(const std::string& range, const std::string& header = "") {
    const VerilogParser parser("module m " + header + " (input " + range + " a);");
    const std::vector<Port> ports = parser.getPorts();
    return ports.size() == 1 ? ports[0].width : -1;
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
        // A declaration without a direction of its own is declared as the one before it.
        {"module m(input [7:0] a, b);", "m", {{"input", "", 8, "a"}, {"input", "", 8, "b"}}, ""},
        // Two names in a row are a type and the port's name: the type a is not defined, so b's width is not read.
        {"module m(input a b);", "m", {{"input", "a", 0, "b"}}, ""},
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
        // The first port without a direction is an inout.
        {"module m(\n  wire x,\n  input y\n);", "m", {{"inout", "wire", 1, "x"}, {"input", "", 1, "y"}}, ""},
        // Piece reported exactly as split, leading line break included.
        {"module m(input x,\n  %y);", "m", {{"input", "", 1, "x"}}, "Unmatched declaration: \n  %y\n"},
        // Verilog's own net type with nothing behind it declares nothing: it is never a name. A word that only
        // SystemVerilog reserves is a name there, as Verilog-2001 allows.
        {"module m(input wire);", "m", {}, "Unmatched declaration: input wire\n"},
        {"module m(input [3:0] logic);", "m", {{"input", "", 4, "logic"}}, ""},
        // Commas inside a range do not split; "2,1" is no bound, so the width is not read (see getWarnings).
        {"module m(input [2,1:0] a);", "m", {{"input", "", 0, "a"}}, ""},
        {"module m;", "m", {}, ""},
        {"submodule x(input a);", "", {}, "Module not found in the provided code.\n"},
        {"", "", {}, "Module not found in the provided code.\n"},
        // Ports declared in the body only.
        {"module m(a, b);\ninput a;\noutput b;",
         "m",
         {},
         "The ports of module m are declared in its body, which is not read\n"},
        // A parameter list whose value holds parentheses ends at the ")" that the port list's "(" follows; the
        // value "(4)" is 4.
        {"module m #(parameter W = (4)) (input [W:1] a);", "m", {{"input", "", 4, "a"}}, ""},
        {"module m #(parameter W = 4) (input [W:1] a);", "m", {{"input", "", 4, "a"}}, ""},
        // A module header without the closing ";" is not read, and neither is the next one in its place.
        {"module a(input x)\nmodule b(input y);",
         "a",
         {},
         "The header of module a is not read: 'module' stands where ';' should end its header\n"},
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
        {"[N-1:0]", "", 0},                         // unknown name
        {"[8%2:0]", "", 1},                         // 8 modulo 2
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
    // A parenthesis left open in a bound has no width; in a header, it leaves the port list unclosed.
    EXPECT_EQ(ostrel::verilog::rangeWidth("8(:0", {}).width, std::nullopt);
    ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
    EXPECT_EQ(width("[8(:0]"), -1);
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
    EXPECT_EQ(parsed.moduleName, "m");
    EXPECT_EQ(parsed.diagnostics, "The header of module m is not read: '/' stands where ';' should end its header\n");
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
    EXPECT_TRUE(parsed.ports.empty()); // a net type without a name declares nothing
    EXPECT_EQ(parsed.diagnostics.substr(0, 28), "Unmatched declaration: input");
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
    const std::string longPiece = " %" + std::string(300, 'x');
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
    EXPECT_EQ(parse(source).diagnostics,
              "The header of module m is not read: its port list is not closed by its ')'\n");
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
        "module", "m",        " ",         "  ",      "\n",    "\r",     "\t",          "(",        ")",   "[",
        "]",      "#",        ";",         ",",       "input", "output", "inout",       "wire",     "reg", "logic",
        "signed", "unsigned", "[3:0]",     "[W-1:0]", "a",     "b1",     "_c",          "//",       "/*",  "*/",
        "*",      "/",        "parameter", "W",       "=",     "8",      "-",           "+",        "x",   ":",
        "%",      "bit",      "tri",       "integer", "byte",  "var",    "\"",          "'",        "\\",  "(* x *)",
        "{",      "}",        ".",         "= 0",     "a$b",   "\\t-l ", "macromodule", "automatic"};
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
        const ostrel_test::ReferenceResult expected = ostrel_test::referenceVerilog(source, width);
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
        // A port for each parameter, and one for a parameter that is not declared.
        std::string portList;
        for (std::size_t i = 0; i <= count; ++i) {
            portList += "input [P" + std::to_string(i) + ":0] p" + std::to_string(i) + (i < count ? ", " : "");
        }
        const std::string source = "module m #(" + list + ") (" + portList + ");";
        SCOPED_TRACE(source);
        ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
        const std::vector<Port> ports = VerilogParser(source).getPorts();
        ASSERT_EQ(ports.size(), count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& [name, value] = known[i];
            ASSERT_EQ(ports[i].width, (value < 0 ? -value : value) + 1) << name;
        }
        EXPECT_EQ(ports[count].width, 0); // not declared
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
        {"module m(input [W-1:0] a, b);",
         {{"input", "", 0, "a"}, {"input", "", 0, "b"}},
         {{"a", "W is not a parameter of the module"}, {"b", "W is not a parameter of the module"}}},
        {"module m(input [7:0] a b);", {{"input", "", 0, "a"}}, {{"a", "'b' follows it, which is not read"}}},
        {"module m #(parameter real F = 1.5) (input [F:0] a);",
         {{"input", "", 0, "a"}},
         {{"a", "F: real values are not read"}}},
        {"module m #(parameter W = 0) (output [8/W:0] a);", {{"output", "", 0, "a"}}, {{"a", "division by zero"}}},
        {"`define MAX(a, b) ((a) > (b) ? (a) : (b))\nmodule m(input [`MAX(2):0] a);",
         {{"input", "", 0, "a"}},
         {{"a", "`MAX takes 2 arguments, not 1"}}},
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

namespace {

// What a block gets from a source: its module's name, its ports, the warnings on their widths and the problems.
struct Reading {
    std::string moduleName;
    std::vector<Port> ports;
    std::vector<ostrel::PortWarning> warnings;
    std::vector<std::string> problems;

    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& reading, std::ostream* out) {
    *out << "module " << reading.moduleName << ":";
    for (const Port& port : reading.ports) {
        *out << " ";
        ostrel::PrintTo(port, out);
    }
    for (const ostrel::PortWarning& warning : reading.warnings) {
        *out << " warning ";
        ostrel::PrintTo(warning, out);
    }
    for (const std::string& problem : reading.problems) {
        *out << " problem {" << problem << "}";
    }
}

Reading read(const std::string& source, const ostrel::verilog::IncludeReader& includes = {}) {
    ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
    const VerilogParser parser(source, includes);
    return {parser.getModuleName(), parser.getPorts(), parser.getWarnings(), parser.getProblems()};
}

struct ReadingCase {
    const char* what;
    std::string source;
    Reading reading;
};

void expectPortReadings(const std::vector<ReadingCase>& cases) {
    for (const ReadingCase& c : cases) {
        EXPECT_EQ(read(c.source), c.reading) << c.what << "\n" << c.source;
    }
}

const std::string kSecond = "\nendmodule\nmodule second(output [7:0] z);\nendmodule\n";

} // namespace

// An attribute is nothing where it stands, also where it carries a port's declaration: vendor tools write such headers.
TEST(VerilogParser, AttributesAreReadAsNothing) {
    expectPortReadings({
        {"before a port",
         "module top((* mark_debug = \"true\" *) input [31:0] a, (* keep *) output y);",
         {"top", {{"input", "", 32, "a"}, {"output", "", 1, "y"}}, {}, {}}},
        {"before the module, in its parameter list and over lines",
         "(* top, src = \"x.v:1\" *)\nmodule top #((* w *) parameter W = 4) (\n  (* a = 1,\n     b *) (* c *) input "
         "[W-1:0] a\n);",
         {"top", {{"input", "", 4, "a"}}, {}, {}}},
        {"between the words of a declaration, with an escaped name",
         "module top(input (* \\x-y = 2 *) wire [7:0] a, output (* keep *) b);",
         {"top", {{"input", "wire", 8, "a"}, {"output", "", 1, "b"}}, {}, {}}},
    });
    // (*) and (* ) are no attributes: always @(*) keeps its parenthesis and star.
    for (const std::string text : {"always @(*) x = 1;", "always @( * ) x = 1;", "always @(* ) x = 1;"}) {
        std::string blanked = text;
        ostrel::verilog::blankAttributes(blanked);
        EXPECT_EQ(blanked, text);
    }
    std::string attribute = "a (*x*) b";
    ostrel::verilog::blankAttributes(attribute);
    EXPECT_EQ(attribute, "a       b");
}

// The first module's header is the one read, whatever its form; one that cannot be read is told, and no later
// module's ports are taken in its place.
TEST(VerilogParser, TheFirstModuleIsReadOrWhyNotIsTold) {
    const std::vector<Port> a = {{"input", "", 1, "a"}};
    expectPortReadings({
        {"package imports", "module top import p::*; (input a);" + kSecond, {"top", a, {}, {}}},
        {"several imports before the parameters",
         "module top import p::*, q::r; import s::*; #(parameter W = 2) (input [W-1:0] a);" + kSecond,
         {"top", {{"input", "", 2, "a"}}, {}, {}}},
        {"macromodule", "macromodule top(input a);" + kSecond, {"top", a, {}, {}}},
        {"a lifetime", "module automatic top(input a);" + kSecond, {"top", a, {}, {}}},
        {"an escaped name", "module \\top-level (input a);" + kSecond, {"top-level", a, {}, {}}},
        {"a name with a dollar sign", "module top$x(input a);" + kSecond, {"top$x", a, {}, {}}},
        {"a module without ports", "module tb;" + kSecond, {"tb", {}, {}, {}}},
        {"a header not ended by ';'",
         "module top(input a)" + kSecond,
         {"top", {}, {}, {"The header of module top is not read: 'endmodule' stands where ';' should end its header"}}},
        {"a name that is no name",
         "module 8bit(input a);" + kSecond,
         {"", {}, {}, {"The first module's header is not read: '8' stands where the module's name should"}}},
        {"an unclosed port list",
         "module top(input [7:0 a);" + kSecond,
         {"top", {}, {}, {"The header of module top is not read: its port list is not closed by its ')'"}}},
        {"a parameter list without parentheses",
         "module top #W (input a);" + kSecond,
         {"top", {}, {}, {"The header of module top is not read: 'W' stands where its parameter list should begin"}}},
    });
}

// A type the file defines gives its width; one it does not define is told, never taken for a port.
TEST(VerilogParser, TypesDefinedInTheFileGiveTheirWidths) {
    expectPortReadings({
        {"a typedef, with packed dimensions of its own",
         "typedef logic [31:0] word_t;\nmodule top(input word_t a, output word_t [1:0] b, input word_t c);",
         {"top", {{"input", "word_t", 32, "a"}, {"output", "word_t", 64, "b"}, {"input", "word_t", 32, "c"}}, {}, {}}},
        {"typedefs of typedefs, enumerations and packed structures",
         "typedef bit [3:0] nibble;\ntypedef nibble [1:0] byte_t;\ntypedef enum logic [1:0] {IDLE, RUN} state_t;\n"
         "typedef enum {A, B} wide_t;\ntypedef struct packed { byte_t lo; logic [7:0] hi, mid; state_t s; } rec_t;\n"
         "typedef union packed { logic [15:0] w; byte_t [1:0] b; } u_t;\n"
         "module top(input byte_t a, input state_t s, output wide_t w, output rec_t r, input u_t u);",
         {"top",
          {{"input", "byte_t", 8, "a"},
           {"input", "state_t", 2, "s"},
           {"output", "wide_t", 32, "w"},
           {"output", "rec_t", 26, "r"},
           {"input", "u_t", 16, "u"}},
          {},
          {}}},
        {"a package's types, imported or named with their package",
         "package cfg;\n  typedef logic [31:0] word_t;\n  typedef word_t [1:0] pair_t;\nendpackage\n"
         "module top import cfg::*; (input word_t a, input cfg::pair_t b);",
         {"top", {{"input", "word_t", 32, "a"}, {"input", "cfg::pair_t", 64, "b"}}, {}, {}}},
        {"a package imported in front of the module",
         "package cfg; typedef logic [3:0] t; endpackage\nimport cfg::t;\nmodule top(input t a);",
         {"top", {{"input", "t", 4, "a"}}, {}, {}}},
        {"a type the file does not define",
         "module top(input word_t a, output y);",
         {"top",
          {{"input", "word_t", 0, "a"}, {"output", "", 1, "y"}},
          {{"a", "its type word_t is not defined in this file"}},
          {}}},
        {"a package's type that is not imported",
         "package cfg; typedef logic [3:0] t; endpackage\nmodule top(input t a);",
         {"top", {{"input", "t", 0, "a"}}, {{"a", "its type t is not defined in this file"}}, {}}},
        {"a typedef inside a class or a function is its own",
         "class c; typedef logic [3:0] t; endclass\nfunction f; typedef logic [3:0] t; endfunction\n"
         "module top(input t a);",
         {"top", {{"input", "t", 0, "a"}}, {{"a", "its type t is not defined in this file"}}, {}}},
        {"two names in a row: a type the file does not define and the port",
         "module top(input a b);",
         {"top", {{"input", "a", 0, "b"}}, {{"b", "its type a is not defined in this file"}}, {}}},
        {"a type parameter",
         "module top #(parameter type T = logic) (input T a);",
         {"top", {{"input", "T", 0, "a"}}, {{"a", "its type T is a type parameter, which is not read"}}, {}}},
        {"an unpacked structure",
         "typedef struct { logic a; } s_t;\nmodule top(input s_t a);",
         {"top", {{"input", "s_t", 0, "a"}}, {{"a", "its type s_t is not read: an unpacked struct is not read"}}, {}}},
    });
}

// Each port declaration is read as the language reads it; what cannot be read is told with the port's name.
TEST(VerilogParser, DeclarationFormsAreReadAsTheLanguageSays) {
    expectPortReadings({
        {"a declaration's second name",
         "module top(input [7:0] a, b, output reg [3:0] q, r);",
         {"top",
          {{"input", "", 8, "a"}, {"input", "", 8, "b"}, {"output", "reg", 4, "q"}, {"output", "reg", 4, "r"}},
          {},
          {}}},
        {"a direction taken from the port before, with a type of its own",
         "module top(input [7:0] a, [3:0] b, wire c, output logic d, bit [1:0] e);",
         {"top",
          {{"input", "", 8, "a"},
           {"input", "", 4, "b"},
           {"input", "wire", 1, "c"},
           {"output", "logic", 1, "d"},
           {"output", "bit", 2, "e"}},
          {},
          {}}},
        {"multi-dimensional packed ranges",
         "module top(input [3:0][7:0] a, output logic [1:0][3:0][7:0] b);",
         {"top", {{"input", "", 32, "a"}, {"output", "logic", 64, "b"}}, {}, {}}},
        {"initial values",
         "module top(output reg [3:0] q = 4'b0, r, output reg s = {1'b0}, output logic [31:0] t = '0);",
         {"top",
          {{"output", "reg", 4, "q"},
           {"output", "reg", 4, "r"},
           {"output", "reg", 1, "s"},
           {"output", "logic", 32, "t"}},
          {},
          {}}},
        {"escaped names",
         "module top(input \\a-b , input [1:0] \\c[0] , output \\d );",
         {"top", {{"input", "", 1, "a-b"}, {"input", "", 2, "c[0]"}, {"output", "", 1, "d"}}, {}, {}}},
        {"a macro with arguments",
         "`define BUS(n) [n-1:0]\n`define PORT(d, n) d `BUS(n)\nmodule top(input `BUS(32) a, `PORT(output, 8) y);",
         {"top", {{"input", "", 32, "a"}, {"output", "", 8, "y"}}, {}, {}}},
        {"an unpacked array",
         "module top(input [7:0] mem [0:3], output y);",
         {"top",
          {{"input", "", 0, "mem"}, {"output", "", 1, "y"}},
          {{"mem", "it is an unpacked array, which is not read"}},
          {}}},
        {"a type of its own width takes no range",
         "module top(input int [3:0] a);",
         {"top", {{"input", "int", 0, "a"}}, {{"a", "int takes no range"}}, {}}},
        {"an interface's port",
         "module top(input a, bus_if.master m);",
         {"top",
          {{"input", "", 1, "a"}},
          {},
          {"The port declaration 'bus_if.master m' is not read: interface ports are not read"}}},
        {"declarations without a port's name",
         "module top(input a, output wire, input %, inout);",
         {"top",
          {{"input", "", 1, "a"}},
          {},
          {"The port declaration 'output wire' is not read: it names no port (and 2 more declarations are not read)"}}},
        {"ports that the body declares",
         "module top(a, b);\n  input a;\n  output b;\nendmodule",
         {"top", {}, {}, {"The ports of module top are declared in its body, which is not read"}}},
    });
}

// An included file's macros and text decide the header, as a compiler reads it; one that cannot be read is told when
// the header may depend on it.
TEST(VerilogParser, IncludedFilesDecideTheHeader) {
    const auto files = [](std::string_view name, std::string_view) {
        ostrel::verilog::IncludedFile file;
        file.path = std::string(name);
        if (name == "cfg.vh") {
            file.text = "`define WIDE\n`define W 16\n";
        } else if (name == "ports.vh") {
            file.text = "input [`W-1:0] b,";
        } else if (name == "sub.v") {
            file.text = "module sub(input s);\n  parameter W = 4;\n  typedef logic [3:0] t;\nendmodule\n";
        } else {
            file.problem = "there is no such file";
        }
        return file;
    };
    const std::string wide = "module top(\n`ifdef WIDE\n  input [31:0] a,\n`else\n  input a,\n`endif\n  output y);";
    EXPECT_EQ(read("`include \"cfg.vh\"\n" + wide, files),
              (Reading{"top", {{"input", "", 32, "a"}, {"output", "", 1, "y"}}, {}, {}}));
    EXPECT_EQ(read("`include \"cfg.vh\"\nmodule top(\n`include \"ports.vh\"\n  output y);", files),
              (Reading{"top", {{"input", "", 16, "b"}, {"output", "", 1, "y"}}, {}, {}}));
    // A file that is missing, or no reader at all: the header tests a macro the file could define, so the block says
    // so.
    EXPECT_EQ(read("`include \"missing.vh\"\n" + wide, files).problems,
              std::vector<std::string>{
                  "The header depends on `include \"missing.vh\", which is not read: there is no such file"});
    EXPECT_EQ(read("`include \"cfg.vh\"\n" + wide).problems,
              std::vector<std::string>{
                  "The header depends on `include \"cfg.vh\", which is not read: included files are not read here"});
    // One behind the header does not matter to it.
    EXPECT_EQ(read("module top(input a);\n`include \"missing.vh\"\nendmodule", files),
              (Reading{"top", {{"input", "", 1, "a"}}, {}, {}}));
    // The modules an included file holds are those the source uses: its own module is the block's.
    EXPECT_EQ(read("`include \"sub.v\"\nmodule top(input a);", files),
              (Reading{"top", {{"input", "", 1, "a"}}, {}, {}}));
    // What a module declares inside is its own, not the file's.
    EXPECT_EQ(read("`include \"sub.v\"\nmodule top(input [W-1:0] a, input t b);", files).warnings,
              (std::vector<ostrel::PortWarning>{{"a", "W is not a parameter of the module"},
                                                {"b", "its type t is not defined in this file"}}));
    EXPECT_EQ(read("`include \"sub.v\"\n", files), (Reading{"sub", {{"input", "", 1, "s"}}, {}, {}}));
}

// In front of the header, an included file that cannot be read is passed over where nothing the header is read with
// could come from it; where something could, the block says so, naming it.
TEST(VerilogParser, AnIncludeNotReadIsToldWhereTheHeaderMayDependOnIt) {
    const auto files = [](std::string_view name, std::string_view) {
        ostrel::verilog::IncludedFile file;
        file.path = std::string(name);
        if (name == "cfg.vh") {
            file.text = "package cfg; parameter W = 4; endpackage\n";
        } else {
            file.problem = "there is no such file";
        }
        return file;
    };
    const std::string missing = "`include \"defs.vh\"\n";
    const std::string told = "The header depends on `include \"defs.vh\", which is not read: there is no such file";
    struct Case {
        const char* what;
        std::string source;
        std::vector<Port> ports; // when the pins stand
    };
    const std::vector<Case> stand = {
        {"a header that names nothing of the file",
         missing + "module top(input [7:0] a, output y);",
         {{"input", "", 8, "a"}, {"output", "", 1, "y"}}},
        {"macros, types and constants the file declares behind it",
         missing + "`define W 8\ntypedef logic [`W-1:0] byte_t;\nparameter D = 2;\n"
                   "module top #(parameter N = D) (input byte_t a, input [N-1:0] b);",
         {{"input", "byte_t", 8, "a"}, {"input", "", 2, "b"}}},
        {"a package read from another file",
         missing + "`include \"cfg.vh\"\nmodule top(input [cfg::W-1:0] a);",
         {{"input", "", 4, "a"}}},
        {"a width that cannot be read for another reason",
         missing + "module top(input [7:0] m [0:1]);",
         {{"input", "", 0, "m"}}},
    };
    for (const Case& c : stand) {
        SCOPED_TRACE(c.what);
        const Reading reading = read(c.source, files);
        EXPECT_EQ(reading.ports, c.ports);
        EXPECT_EQ(reading.problems, std::vector<std::string>{});
    }
    const std::vector<Case> depend = {
        {"a macro it could define", missing + "module top(input [`W-1:0] a);", {}},
        {"a macro defined in front of it, which it could redefine",
         "`define W 8\n" + missing + "module top(input [`W-1:0] a);",
         {}},
        {"a conditional it could decide", missing + "`ifdef FAST\nmodule top(input a);\n`endif", {}},
        {"a type the file does not declare", missing + "module top(input word_t a);", {}},
        {"a constant the file does not declare", missing + "module top #(parameter N = W) (input [N-1:0] a);", {}},
        {"a package's constant the file does not declare", missing + "module top(input [cfg::W-1:0] a);", {}},
        {"a package the file does not declare, imported", missing + "module top import cfg::*; (input a);", {}},
        {"text of the header", "module top(\n" + missing + "input a);", {}},
        {"a source without a module of its own, which it may hold", missing, {}},
        {"a conditional it may have opened", missing + "module top(input a);\n`endif\n", {}},
    };
    for (const Case& c : depend) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(read(c.source, files).problems.empty());
        EXPECT_EQ(read(c.source, files).problems.front(), told);
    }
    // Many of them are told as one.
    EXPECT_EQ(read(missing + "`include \"more.vh\"\nmodule top(input [`W-1:0] a);", files).problems,
              std::vector<std::string>{told + " (and 1 more included files are not read)"});
}

// Constants the file declares in front of the module, in a package or not, give widths as the module's own parameters
// do: named with their package, or imported from it.
TEST(VerilogParser, ConstantsOfTheFileAndItsPackagesGiveWidths) {
    const std::string cfg = "package cfg;\n  parameter W = 8;\n  localparam int D = W * 2, E = 3;\n"
                            "  typedef logic [W-1:0] word_t;\nendpackage\n";
    expectPortReadings({
        {"named with their package, in ports, types and parameters",
         cfg + "module top #(parameter N = cfg::D) (input [cfg::W-1:0] a, input cfg::word_t b, input [N-1:0] c,\n"
               "  input [cfg::E:0] e);",
         {"top",
          {{"input", "", 8, "a"}, {"input", "cfg::word_t", 8, "b"}, {"input", "", 16, "c"}, {"input", "", 4, "e"}},
          {},
          {}}},
        {"imported by the module",
         cfg + "module top import cfg::*; (input [W-1:0] a, input [D-1:0] b);",
         {"top", {{"input", "", 8, "a"}, {"input", "", 16, "b"}}, {}, {}}},
        {"imported in front of the module, one by name",
         cfg + "import cfg::W;\nmodule top(input [W-1:0] a);",
         {"top", {{"input", "", 8, "a"}}, {}, {}}},
        {"the file's own, and a package's that uses another's",
         cfg + "parameter A = cfg::W + 1;\npackage p; localparam B = cfg::E * 2; endpackage\n"
               "module top(input [A-1:0] a, input [p::B-1:0] b);",
         {"top", {{"input", "", 9, "a"}, {"input", "", 6, "b"}}, {}, {}}},
        {"the module's own parameter before an imported one",
         cfg + "module top import cfg::*; #(parameter W = 2) (input [W-1:0] a);",
         {"top", {{"input", "", 2, "a"}}, {}, {}}},
        {"one a package does not declare",
         cfg + "module top(input [cfg::X-1:0] a);",
         {"top", {{"input", "", 0, "a"}}, {{"a", "cfg::X is not a parameter of this file"}}, {}}},
        {"one of a package that is not imported",
         cfg + "module top(input [D-1:0] a);",
         {"top", {{"input", "", 0, "a"}}, {{"a", "D is not a parameter of the module"}}, {}}},
    });
}

// A name declared twice in a header is refused by the language: the block says so instead of giving two pins.
TEST(VerilogParser, APortDeclaredTwiceIsAProblem) {
    expectPortReadings({
        {"two directions",
         "module m(input a, output a);",
         {"m", {{"input", "", 1, "a"}, {"output", "", 1, "a"}}, {}, {"The port a is declared more than once"}}},
        {"an escaped name is the same name",
         "module m(input a, b, output \\b , output \\a );",
         {"m",
          {{"input", "", 1, "a"}, {"input", "", 1, "b"}, {"output", "", 1, "b"}, {"output", "", 1, "a"}},
          {},
          {"The port b is declared more than once (and 1 more names are declared again)"}}},
    });
}

// A header of many ports of a type the file does not define is read as fast as any: the first warnings are listed,
// as many as a message needs.
TEST(VerilogParser, WarningsAreListedUpToABound) {
    std::string source = "module m(";
    for (int i = 0; i < 1000; ++i) {
        source += "input word_t p" + std::to_string(i) + ", ";
    }
    source += "output y);";
    const Reading reading = read(source);
    ASSERT_EQ(reading.ports.size(), 1001u);
    EXPECT_EQ(reading.ports[999], (Port{"input", "word_t", 0, "p999"}));
    ASSERT_EQ(reading.warnings.size(), VerilogParser::kMaxWarnings);
    EXPECT_EQ(reading.warnings.front(), (ostrel::PortWarning{"p0", "its type word_t is not defined in this file"}));
    EXPECT_EQ(reading.warnings.back().port, "p" + std::to_string(VerilogParser::kMaxWarnings - 1));
}

// Many packages imported whole, and many names that none of them defines: each name is looked up at once, not in
// every imported package in turn.
TEST(VerilogParser, ManyImportedPackagesAndTypedefs) {
    std::string source;
    for (int i = 0; i < 30000; ++i) {
        const std::string n = std::to_string(i);
        source += "package p" + n + "; typedef logic [1:0] t" + n + "; endpackage\nimport p" + n + "::*;\n";
    }
    for (int i = 0; i < 30000; ++i) {
        source += "typedef unknown" + std::to_string(i) + " v" + std::to_string(i) + ";\n";
    }
    source += "module top(input t29999 a, input v1 b);";
    EXPECT_EQ(read(source), (Reading{"top",
                                     {{"input", "t29999", 2, "a"}, {"input", "v1", 0, "b"}},
                                     {{"b", "its type v1 is not read: its type unknown1 is not defined in this file"}},
                                     {}}));
}
