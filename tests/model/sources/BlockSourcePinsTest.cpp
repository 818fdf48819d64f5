// The pins that ordinary Verilog and C block sources give: licence headers with URLs, comment markers in strings,
// comments between words, names that begin with a keyword, SystemVerilog types and the names Verilog-2001 allows
// where SystemVerilog has types; widths from parameters, literals and macros as Verilog evaluates them, modules in
// branches of `ifdef, headers and enumerations inside strings, and what the conditionals of C leave out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/c/CPortParser.h"
#include "model/sources/verilog/VerilogPortParser.h"
#include "support/LogCapture.h"

namespace {

// The three fields of a port that these tests compare, as an aggregate, so that a case can list
// its expected pins in braces.
struct Pin {
    std::string name;
    std::string direction;
    // In bits. A Verilog range counts both of its ends: [8'hff:8'hf8] is 255 - 248 + 1 = 8, and a
    // port without a range or a wider type has 1.
    int64_t width;

    // Compares member by member, which lets whole vectors of pins be compared; a pin out of order
    // therefore fails a case just as a wrong one does.
    bool operator==(const Pin&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Pin.
// Without it a failed comparison would show the raw bytes of the pins.
void PrintTo(const Pin& pin, std::ostream* out) {
    *out << "{" << pin.name << " " << pin.direction << " " << pin.width << "}";
}

// Chooses the parser a case's source goes through.
enum class Language { Verilog, C };

// Keeps the parser's order, since the expected lists depend on it.
std::vector<Pin> pinsOf(const std::vector<ostrel::Port>& ports) {
    std::vector<Pin> pins;
    for (const ostrel::Port& port : ports) {
        pins.push_back({port.name, port.direction, port.width});
    }
    return pins;
}

// Runs one source through the parser of its language and reduces the result to pins. What the
// parsers report along the way is kept out of the test's output and is not checked, so a case
// judges the pins alone.
std::vector<Pin> pinsOf(Language language, const std::string& source) {
    // Lives until the function returns, so it spans the parsing in either branch.
    ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
    if (language == Language::Verilog) {
        // The temporary parser lasts to the end of the full expression, so its ports are still
        // there while they are copied into pins.
        return pinsOf(ostrel::VerilogParser(source).getPorts());
    }
    // GoogleTest allows one capture of stderr at a time, so each start must be ended by
    // GetCapturedStderr before the next C case begins.
    testing::internal::CaptureStderr();
    // Constructed between the two capture calls, so that anything the constructor writes to stderr
    // is swallowed.
    const ostrel::CParser parser(source);
    // Called for its effect of ending the capture and restoring stderr; the text it returns is
    // dropped.
    testing::internal::GetCapturedStderr();
    return pinsOf(parser.getPorts());
}

// The double slash of the URL stands inside a block comment. A reader that removed line comments
// first would cut off the closing marker on the same line and take the module or enumeration after
// it for comment.
const std::string kLicence = "/* Licensed under Apache-2.0, see http://www.apache.org/licenses/LICENSE-2.0 */\n";

} // namespace

// Table-driven: each row is a whole source text with the exact pins it must give. An extra pin,
// such as one read from a string, a comment or a branch left out, fails a row as surely as a
// missing one. To cover another construct, add a row; the loop below needs no change.
TEST(BlockSourcePins, OrdinarySources) {
    struct Case {
        // Shown in the trace of a failure, so it should name the construct the row is about.
        const char* what;
        // Also decides what a pin's direction and width rest on. In Verilog they come from the
        // port's declaration; in C from the name the enumeration is given: AnalogInputs makes
        // 32-bit inputs, DigitalInputs 1-bit inputs, AnalogOutputs 32-bit outputs and
        // DigitalOutputs 1-bit outputs, one pin for each enumerator.
        Language language;
        // A std::string and not a pointer, because some rows join kLicence with their text at run
        // time.
        std::string source;
        // In the order of the source. A Verilog name without a direction of its own takes the one
        // before it: in "input input_a, output_b" both are inputs. A word such as byte or bit is a
        // type only when a name follows it: "input [7:0] byte" is an 8-bit port called byte,
        // "output byte b" an 8-bit port called b.
        std::vector<Pin> pins;
    };
    // Some widths traced. N = 20 in a [3:0] parameter keeps its low four bits, 4, so [N-1:0] has 4
    // bits; signed [3:0] S = 4'hF is -1, so [S:0] has 2. The sum 4'hF + 4'h1 for an int unsigned
    // is 16 and does not wrap to 0. Powers group from the left: 2**3**2 is 8**2 = 64. Addition
    // binds tighter than a shift: with A = 2, A<<1+1 is 2<<2 = 8, and [8:1] has 8 bits.
    // $clog2(256) is 8, $clog2(257) is 9.
    const std::vector<Case> cases = {
        {"licence header before the module",
         Language::Verilog,
         kLicence + "module counter(input clk, output [3:0] q);\n  /* counts up */\nendmodule\n",
         {{"clk", "input", 1}, {"q", "output", 4}}},
        {"licence header inside the port list",
         Language::Verilog,
         "module counter(\n  input clk,\n  " + kLicence + "  output [3:0] q\n);\nendmodule\n",
         {{"clk", "input", 1}, {"q", "output", 4}}},
        {"line comment holding a block comment's opener",
         Language::Verilog,
         "module m(\n  input a, // see /* below\n  output b /* the result */\n);\n",
         {{"a", "input", 1}, {"b", "output", 1}}},
        {"string holding a double slash",
         Language::Verilog,
         "module m #(parameter W = 8, parameter URL = \"http://x\") (input [W-1:0] a, output b);\n",
         {{"a", "input", 8}, {"b", "output", 1}}},
        {"string holding a block comment's opener",
         Language::Verilog,
         "module m #(parameter S = \"/*\", parameter W = 4) (input [W-1:0] a, /* c */ output b);\n",
         {{"a", "input", 4}, {"b", "output", 1}}},
        {"names that begin with a keyword",
         Language::Verilog,
         "module m(input reg_we, output regout, input wire_sel, output logical, input inputs, output tribe);\n",
         {{"reg_we", "input", 1},
          {"regout", "output", 1},
          {"wire_sel", "input", 1},
          {"logical", "output", 1},
          {"inputs", "input", 1},
          {"tribe", "output", 1}}},
        {"SystemVerilog types",
         Language::Verilog,
         "module m(input bit valid_i, inout tri scl, input wire logic [7:0] d, output var bit signed [3:0] q,\n"
         "         input tri1 en, output uwire o, input supply0 gnd_i, input wand wa, output wor wo);\n",
         {{"valid_i", "input", 1},
          {"scl", "inout", 1},
          {"d", "input", 8},
          {"q", "output", 4},
          {"en", "input", 1},
          {"o", "output", 1},
          {"gnd_i", "input", 1},
          {"wa", "input", 1},
          {"wo", "output", 1}}},
        {"integer types have their own width",
         Language::Verilog,
         "module m(input integer count, output int unsigned total, input byte b, output longint l);\n",
         {{"count", "input", 32}, {"total", "output", 32}, {"b", "input", 8}, {"l", "output", 64}}},
        {"names that Verilog-2001 allows and SystemVerilog reserves",
         Language::Verilog,
         "module v(input [7:0] byte, output bit, input int);\n",
         {{"byte", "input", 8}, {"bit", "output", 1}, {"int", "input", 1}}},
        {"a SystemVerilog type followed by a name is a type, also where the name is the same word",
         Language::Verilog,
         "module v(input bit a, output logic [3:0] logic , input var int\n, output byte b);\n",
         {{"a", "input", 1}, {"logic", "output", 4}, {"int", "input", 1}, {"b", "output", 8}}},
        {"a comment between two words parts them",
         Language::Verilog,
         "module/**/m(input/*c*/a, output wire/**/b, inout/* x */[3:0]/* y */c// z\n);\n",
         {{"a", "input", 1}, {"b", "output", 1}, {"c", "inout", 4}}},
        {"a comment parts a type keyword from a name that is one",
         Language::Verilog,
         "module v(input/*c*/byte, output bit/* the flag */, input wire/**/int// last\n, output bit/**/q);\n",
         {{"byte", "input", 1}, {"bit", "output", 1}, {"int", "input", 1}, {"q", "output", 1}}},
        {"a name beginning with a direction is no direction",
         Language::Verilog,
         "module m(input input_a, output_b);\n",
         {{"input_a", "input", 1}, {"output_b", "input", 1}}},
        {"a second parameter after a comma without its keyword",
         Language::Verilog,
         "module m #(parameter A = 2, B = 3) (input [B-1:0] x, output [A:0] y);\n",
         {{"x", "input", 3}, {"y", "output", 3}}},
        {"typed parameters",
         Language::Verilog,
         "module m #(parameter integer W = 8, parameter int unsigned D = 4'hF + 4'h1) (input [W-1:0] a,\n"
         "         output [D-1:0] b);\n",
         {{"a", "input", 8}, {"b", "output", 16}}},
        {"ranged parameters",
         Language::Verilog,
         "module m #(parameter [7:0] W = 16, parameter [3:0] N = 20, parameter signed [3:0] S = 4'hF)\n"
         "  (input [W-1:0] a, output [N-1:0] b, input [S:0] c);\n",
         {{"a", "input", 16}, {"b", "output", 4}, {"c", "input", 2}}},
        {"parameters defined from others",
         Language::Verilog,
         "module m #(parameter W = 8, parameter D = W * 4, localparam A = D - 1) (input [A:0] a);\n",
         {{"a", "input", 32}}},
        {"$clog2",
         Language::Verilog,
         "module fifo #(parameter DEPTH = 256, parameter AW = $clog2(DEPTH)) (output [AW-1:0] wr_addr,\n"
         "  input [$clog2(DEPTH+1)-1:0] level);\n",
         {{"wr_addr", "output", 8}, {"level", "input", 9}}},
        {"sized, based and underscored literals",
         Language::Verilog,
         "module m #(parameter N = 1_000) (input [4'd8-1:0] a, output [8'hff:8'hf8] b, input ['h1F:0] c,\n"
         "  output [N/100-1:0] d, input [16'b0000_0000_0001_1111:0] e);\n",
         {{"a", "input", 8}, {"b", "output", 8}, {"c", "input", 32}, {"d", "output", 10}, {"e", "input", 32}}},
        {"parenthesised widths",
         Language::Verilog,
         "module m #(parameter W = (4)) (input [(W)-1:0] a, output [(W*2)-1:(0)] b, input [((W+4)*(W-2))-1:0] c);\n",
         {{"a", "input", 4}, {"b", "output", 8}, {"c", "input", 16}}},
        {"operator precedence",
         Language::Verilog,
         "module m #(parameter A = 2, parameter B = 3) (input [A+B*2-1:0] x, output [2**3**2-1:0] y,\n"
         "  input [A<<1+1:1] z);\n",
         {{"x", "input", 8}, {"y", "output", 64}, {"z", "input", 8}}},
        {"a width from a `define of the same file",
         Language::Verilog,
         "`define BUS_W 32\n`define LAST (`BUS_W - 1)\nmodule m(input [`BUS_W-1:0] d, output [`LAST:0] q);\n",
         {{"d", "input", 32}, {"q", "output", 32}}},
        {"a module inside an `ifdef that is off",
         Language::Verilog,
         "`ifdef SIMULATION\nmodule sim_model(input a);\nendmodule\n`else\nmodule top(input [3:0] b);\nendmodule\n"
         "`endif\n",
         {{"b", "input", 4}}},
        {"ports inside an `ifdef of the file's own `define",
         Language::Verilog,
         "`define WIDE\nmodule m(\n`ifdef WIDE\n  input [31:0] d,\n`else\n  input [15:0] d,\n`endif\n  output q);\n",
         {{"d", "input", 32}, {"q", "output", 1}}},
        {"a module header inside a string",
         Language::Verilog,
         "`define BANNER \"module fake(input z);\"\nmodule real_top(input a);\n",
         {{"a", "input", 1}}},
        {"the directives of the language around the module",
         Language::Verilog,
         "`timescale 1ns / 1ps\n`default_nettype none\nmodule m(input a);\nendmodule\n`default_nettype wire\n",
         {{"a", "input", 1}}},
        {"first module only",
         Language::Verilog,
         kLicence + "module first(input a);\nendmodule\n" + kLicence + "module second(output b);\n",
         {{"a", "input", 1}}},
        {"licence header before the enumerations",
         Language::C,
         kLicence + "typedef enum { IN_A, IN_B } AnalogInputs;\ntypedef enum { LED } DigitalOutputs; /* light */\n",
         {{"IN_A", "input", 32}, {"IN_B", "input", 32}, {"LED", "output", 1}}},
        {"URL in a string and in a comment between enumerations",
         Language::C,
         "static const char* home = \"http://example.com\"; typedef enum { A } DigitalInputs;\n"
         "/* from https://example.com/io */ typedef enum { Y } AnalogOutputs;\n",
         {{"A", "input", 1}, {"Y", "output", 32}}},
        {"string and character holding comment markers",
         Language::C,
         "const char* s = \"/*\"; char q = '\"'; typedef enum { A } DigitalInputs; // \"\n"
         "typedef enum { B } DigitalOutputs; /* */\n",
         {{"A", "input", 1}, {"B", "output", 1}}},
        {"a line comment continued by a backslash",
         Language::C,
         "// removed \\\ntypedef enum { GONE } DigitalInputs;\ntypedef enum { KEPT } DigitalInputs;\n",
         {{"KEPT", "input", 1}}},
        {"a comment parts typedef from enum",
         Language::C,
         "typedef/* ports */enum { A/**/,B } DigitalInputs;\n",
         {{"A", "input", 1}, {"B", "input", 1}}},
        {"an enumeration inside a string",
         Language::C,
         "const char* doc = \"typedef enum { FAKE } DigitalInputs;\";\ntypedef enum { REAL } DigitalInputs;\n",
         {{"REAL", "input", 1}}},
        {"an enumeration inside #if 0, and the #else taken instead",
         Language::C,
         "#if 0\ntypedef enum { OLD } AnalogInputs;\n#else\ntypedef enum { NEW } AnalogInputs;\n#endif\n",
         {{"NEW", "input", 32}}},
        {"#if 1 leaves its #else out, and #if 0 everything nested in it",
         Language::C,
         "#if 1\ntypedef enum { ON } DigitalOutputs;\n#else\ntypedef enum { OFF } DigitalOutputs;\n#endif\n"
         "#if 0\n#ifdef X\ntypedef enum { NESTED } DigitalOutputs;\n#else\ntypedef enum { TOO } DigitalOutputs;\n"
         "#endif\n#endif\n",
         {{"ON", "output", 1}}},
        {"enumerators inside #if 0 within the enumeration",
         Language::C,
         "typedef enum {\n  A,\n#if 0\n  B,\n#endif\n  C\n} DigitalInputs;\n",
         {{"A", "input", 1}, {"C", "input", 1}}},
        {"a macro the file does not define is undefined, as for the compiler",
         Language::C,
         "#ifdef USE_FAST\ntypedef enum { F } AnalogOutputs;\n#else\ntypedef enum { S } AnalogOutputs;\n#endif\n",
         {{"S", "output", 32}}},
        {"a condition on the file's own macros, under an include guard",
         Language::C,
         kLicence + "#ifndef PLANT_H\n#define PLANT_H\n#define BOARD_REV 3\n#define HAS_ADC\n"
                    "#if defined(HAS_ADC) && BOARD_REV > 2\ntypedef enum { ADC0, ADC1 } AnalogInputs;\n"
                    "#elif defined HAS_ADC\ntypedef enum { ADC0 } AnalogInputs;\n#endif\n#endif /* PLANT_H */\n",
         {{"ADC0", "input", 32}, {"ADC1", "input", 32}}},
        {"a word ending in typedef is no typedef",
         Language::C,
         "my_typedef enum { X } AnalogInputs; typedef enum { A } AnalogInputs;\n",
         {{"A", "input", 32}}},
    };
    // Each row gets a parser of its own. In the C rows with conditionals, only the first true
    // branch counts: with BOARD_REV 3 and HAS_ADC defined the #if holds, so the #elif, true as
    // well, is left out and ADC0 appears once. Inside #if 0 the #else of a nested #ifdef must not
    // switch the text back on, which is why neither NESTED nor TOO is expected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not fatal, so one failing row does not hide the others; the source is printed with it
        // because the trace gives only the row's title.
        EXPECT_EQ(pinsOf(c.language, c.source), c.pins) << c.source;
    }
}
