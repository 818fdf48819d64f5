// The pins that ordinary Verilog and C block sources give: licence headers with URLs, comment markers in strings,
// comments between words, names that begin with a keyword, SystemVerilog types and the names Verilog-2001 allows
// where SystemVerilog has types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/CPortParser.h"
#include "model/sources/VerilogPortParser.h"
#include "support/LogCapture.h"

namespace {

struct Pin {
    std::string name;
    std::string direction;
    int64_t width;

    bool operator==(const Pin&) const = default;
};

void PrintTo(const Pin& pin, std::ostream* out) {
    *out << "{" << pin.name << " " << pin.direction << " " << pin.width << "}";
}

enum class Language { Verilog, C };

std::vector<Pin> pinsOf(const std::vector<ostrel::Port>& ports) {
    std::vector<Pin> pins;
    for (const ostrel::Port& port : ports) {
        pins.push_back({port.name, port.direction, port.width});
    }
    return pins;
}

std::vector<Pin> pinsOf(Language language, const std::string& source) {
    ostrel_test::LogCapture quiet(ostrel::ERROR + 1);
    if (language == Language::Verilog) {
        return pinsOf(ostrel::VerilogParser(source).getPorts());
    }
    testing::internal::CaptureStderr();
    const ostrel::CParser parser(source);
    testing::internal::GetCapturedStderr();
    return pinsOf(parser.getPorts());
}

const std::string kLicence = "/* Licensed under Apache-2.0, see http://www.apache.org/licenses/LICENSE-2.0 */\n";

} // namespace

TEST(BlockSourcePins, OrdinarySources) {
    struct Case {
        const char* what;
        Language language;
        std::string source;
        std::vector<Pin> pins;
    };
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
         "module m(input_a, input b);\n",
         {{"b", "input", 1}}},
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
         "typedef/* ports */enum { A/**/B } DigitalInputs;\n",
         {{"A", "input", 1}, {"B", "input", 1}}},
        {"a word ending in typedef is no typedef",
         Language::C,
         "my_typedef enum { X } AnalogInputs; typedef enum { A } AnalogInputs;\n",
         {{"A", "input", 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pinsOf(c.language, c.source), c.pins) << c.source;
    }
}
