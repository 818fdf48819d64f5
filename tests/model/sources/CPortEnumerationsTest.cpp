// Port enumerations as ordinary C headers write them: values, tags, several declarators; and what C refuses in them,
// told with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CParserTesting.h"

using ostrel::CParser;
using ostrel_test::namesOrProblem;

namespace {

struct EnumerationCase {
    std::string source;
    std::string names; // or the problem
};

void expectReadings(const std::vector<EnumerationCase>& cases) {
    for (const EnumerationCase& c : cases) {
        EXPECT_EQ(namesOrProblem(c.source), c.names) << c.source;
    }
}

} // namespace

// An enumerator's value is a constant expression up to the next comma: it gives no pin, whatever it is made of.
TEST(CPortEnumerations, AValueGivesNoPin) {
    expectReadings({
        {"typedef enum { IN0 = 0, IN1 = 1 } AnalogInputs;", "IN0 IN1"},
        {"typedef enum { A = 1 << 2, B } AnalogInputs;", "A B"},
        {"#define BASE 0\ntypedef enum { A = BASE, B } AnalogInputs;", "A B"},
        {"#define BASE (1 << 4)\n#define NEXT(x) ((x) + 1)\ntypedef enum { A = BASE, B = NEXT(A) } AnalogInputs;",
         "Line 3: AnalogInputs uses the macro NEXT, which is not expanded here"},
        {"typedef enum {\n  A = (1 + 2) * 3,\n  B = (int)'x',\n  C = sizeof(int),\n  D = sizeof \"ab\",\n"
         "  E = (unsigned char)1.5,\n  F = A | B,\n  G = -1,\n  H = 1 ? 2 : 3,\n  I = ((uint8_t)4),\n"
         "  J = sizeof(struct reg *) * 8,\n  K = _Alignof(long),\n  L = '\\n',\n  M = 0x10u,\n} DigitalOutputs;",
         "A B C D E F G H I J K L M"},
        {"typedef enum { A = 1, B = A + 1, C } AnalogInputs;", "A B C"},
        // A comma inside parentheses belongs to the value.
        {"typedef enum { A = (1, 2), B } AnalogInputs;", "A B"},
    });
}

// What C refuses in a port enumeration is the block's message, naming its line; no pin is guessed.
TEST(CPortEnumerations, WhatIsNotCIsTheProblem) {
    const std::string notC = "Line 1: AnalogInputs is not C: ";
    expectReadings({
        {"typedef enum { A = } AnalogInputs;",
         notC + "the value of A is not a constant expression: no value after '='"},
        {"typedef enum { A = 1 +, B } AnalogInputs;",
         notC + "the value of A is not a constant expression: '+' has no right operand"},
        {"typedef enum { A = x y } AnalogInputs;",
         notC + "the value of A is not a constant expression: missing operator before 'y'"},
        {"typedef enum { A = (1 } AnalogInputs;", notC + "the value of A is not a constant expression: missing ')'"},
        {"typedef enum { A = \"s\" } AnalogInputs;",
         notC + "the value of A is not a constant expression: a string is not an integer constant"},
        {"typedef enum { A = 1.5 } AnalogInputs;",
         notC + "the value of A is not a constant expression: floating constant 1.5 is not an integer constant"},
        {"typedef enum { A = f(1) } AnalogInputs;",
         notC + "the value of A is not a constant expression: the call f(...) is not a constant expression"},
        {"typedef enum { A = 08 } AnalogInputs;",
         notC + "the value of A is not a constant expression: invalid digit 8 in octal constant 08"},
        {"typedef enum { A = '' } AnalogInputs;",
         notC + "the value of A is not a constant expression: empty character constant ''"},
        {"typedef enum { A B } AnalogInputs;", notC + "missing ',' before 'B'"},
        {"typedef enum { A, , B } AnalogInputs;", notC + "',' stands where an enumerator's name should"},
        {"typedef enum { int } AnalogInputs;", notC + "'int' stands where an enumerator's name should"},
        {"typedef enum { } AnalogInputs;", notC + "the enumeration has no enumerator"},
        {"typedef enum {\n  A,\n  B = 2 3\n} AnalogInputs;",
         "Line 3: AnalogInputs is not C: the value of B is not a constant expression: missing operator before '3'"},
        // An enumeration of another type is not read for pins, whatever it holds.
        {"typedef enum { A = ?, B C } Mode;\ntypedef enum { D } AnalogInputs;", "D"},
    });
}

// A tag and further declarators are read as C reads them: the declarator that is one of the four type names alone
// names the enumeration.
TEST(CPortEnumerations, TagsAndDeclarators) {
    expectReadings({
        {"typedef enum ain_e { IN1, IN2 } AnalogInputs;", "IN1 IN2"},
        {"typedef enum { IN1, IN2 } AnalogInputs, *AnalogInputsPtr;", "IN1 IN2"},
        {"typedef enum ain_e { IN1 } *AnalogInputsPtr, AnalogInputs, Other;", "IN1"},
        {"enum ain_e { IN1, IN2 };\ntypedef enum ain_e AnalogInputs;", "IN1 IN2"},
        {"typedef enum __attribute__((packed)) { A } DigitalOutputs;\n", "A"},
        {"typedef enum { A } __attribute__((packed)) DigitalOutputs;\n", "A"},
        {"typedef const enum { A } DigitalInputs;\n", "A"},
        {"typedef enum { A } Mode, *ModePtr;\ntypedef enum { B } DigitalInputs;", "B"},
        // Only a typedef names a type: "enum AnalogInputs" is a tag, and a typedef of something else is no enumeration.
        {"enum AnalogInputs { A };",
         "Line 1: enum AnalogInputs names the enumeration by a tag, which is not a type name of its own without "
         "typedef"},
        {"typedef int Mode; enum { A } AnalogInputs;", CParser::kNoPortEnumeration},
        {"typedef enum { A } *AnalogInputs;",
         "Line 1: AnalogInputs is declared as a type made from the enumeration (a pointer, an array or a function), "
         "not as the enumeration"},
        {"typedef enum { A } AnalogInputs[2];",
         "Line 1: AnalogInputs is declared as a type made from the enumeration (a pointer, an array or a function), "
         "not as the enumeration"},
        {"typedef enum { A } AnalogInputs, DigitalInputs;",
         "Line 1: one enumeration is named both AnalogInputs and DigitalInputs"},
        {"typedef enum ain_e AnalogInputs;\nenum ain_e { IN1 };",
         "Line 1: AnalogInputs names enum ain_e, whose enumerators are not declared before it"},
        {"int main(void) { return 0; }", CParser::kNoPortEnumeration},
        {"", CParser::kNoPortEnumeration},
    });
}

// A typedef may name a port type by a name an earlier typedef gave an enumeration: the port type has that
// enumeration's enumerators, as C gives them. Where the name names no enumeration read before, the block says so.
TEST(CPortEnumerations, ATypedefOfAnEnumerationsNameHasItsEnumerators) {
    expectReadings({
        {"typedef enum { A } AnalogInputs;\ntypedef enum { B } din_t;\ntypedef din_t DigitalInputs;", "A B"},
        {"typedef enum { B, C } din_t, *din_ptr;\ntypedef din_t mid_t;\ntypedef const mid_t DigitalInputs;", "B C"},
        {"typedef enum din_e din_t;\nenum din_e { B, C };\ntypedef din_t DigitalInputs, *DigitalInputsPtr;", "B C"},
        {"typedef enum { B } DigitalInputs;\ntypedef DigitalInputs AnalogOutputs;",
         "Line 1: the port B is declared more than once"},
        // A port type that only stands among a declaration's parameters is not declared there.
        {"typedef enum { B } DigitalInputs;\ntypedef int32_t (*handler_t)(DigitalInputs pin);", "B"},
        {"typedef enum { A } AnalogInputs;\ntypedef uint8_t DigitalInputs;",
         "Line 2: DigitalInputs names uint8_t, which is not an enumeration declared before it"},
        {"typedef int din_t;\ntypedef din_t DigitalInputs;",
         "Line 2: DigitalInputs names din_t, which is not an enumeration declared before it"},
        {"typedef enum din_e din_t;\ntypedef din_t DigitalInputs;\nenum din_e { B };",
         "Line 2: DigitalInputs names enum din_e, whose enumerators are not declared before it"},
        {"typedef enum { B } din_t;\ntypedef din_t *DigitalInputs;",
         "Line 2: DigitalInputs is declared as a type made from the enumeration (a pointer, an array or a function), "
         "not as the enumeration"},
    });
}

// A port type that a typedef gives a type written with keywords, which is no enumeration, is told as one given a name
// of no enumeration is; the other typedefs of such types, and the enumerations inside a structure, are read as C
// reads them.
TEST(CPortEnumerations, APortTypeOfAnotherTypeIsTheProblem) {
    expectReadings({
        {"typedef enum { A } AnalogInputs;\ntypedef unsigned char DigitalInputs;",
         "Line 2: DigitalInputs names unsigned char, which is not an enumeration"},
        {"typedef const unsigned long long __attribute__((aligned(8))) AnalogOutputs;",
         "Line 1: AnalogOutputs names unsigned long long, which is not an enumeration"},
        {"typedef enum { A } AnalogInputs;\ntypedef int mode_t, *DigitalOutputs;",
         "Line 2: DigitalOutputs names int, which is not an enumeration"},
        {"typedef struct {\n  int speed;\n} AnalogInputs;",
         "Line 3: AnalogInputs names struct { ... }, which is not an enumeration"},
        {"typedef union sample DigitalInputs;",
         "Line 1: DigitalInputs names union sample, which is not an enumeration"},
        // Not a port type: read as before.
        {"typedef unsigned char u8;\ntypedef struct { u8 x; } point_t;\ntypedef enum { A } AnalogInputs;", "A"},
        {"typedef struct { enum ain_e { IN1, IN2 } mode; } settings_t;\ntypedef enum ain_e AnalogInputs;", "IN1 IN2"},
        {"#define UNUSED(x) x\ntypedef enum { B } DigitalInputs;\ntypedef void (*handler_t)(int UNUSED(pin));", "B"},
    });
}

// C refuses an enumerator declared twice, in one enumeration or in two; the Verilog reader says the same of a port.
TEST(CPortEnumerations, AnEnumeratorDeclaredTwiceIsTheProblem) {
    expectReadings({
        {"typedef enum { A, B, A } AnalogInputs;", "Line 1: the port A is declared more than once"},
        {"typedef enum { A } AnalogInputs;\ntypedef enum { A } DigitalOutputs;",
         "Line 2: the port A is declared more than once"},
        {"typedef enum { A, B } DigitalInputs;\ntypedef enum { B, A } DigitalOutputs;",
         "Line 2: the port B is declared more than once (and 1 more names are declared again)"},
    });
}

// A source that declares more pins than a block's side holds on the board is refused where the first too many stands.
TEST(CPortEnumerations, MorePinsThanASideHoldsAreTheProblem) {
    std::string inputs = "typedef enum {\n";
    for (std::size_t i = 0; i <= CParser::kMaxPortsPerSide; ++i) {
        inputs += "IN" + std::to_string(i) + ",\n";
    }
    inputs += "} DigitalInputs;\n";
    EXPECT_EQ(namesOrProblem(inputs), "Line " + std::to_string(CParser::kMaxPortsPerSide + 2) + ": more than " +
                                          std::to_string(CParser::kMaxPortsPerSide) +
                                          " inputs are declared; a block's side on the board holds no more");
    // As many as a side holds, on each side, are read.
    std::string both = "typedef enum {\n";
    for (std::size_t i = 0; i < CParser::kMaxPortsPerSide; ++i) {
        both += "IN" + std::to_string(i) + ",";
    }
    both += "} DigitalInputs;\ntypedef enum {\n";
    for (std::size_t i = 0; i < CParser::kMaxPortsPerSide; ++i) {
        both += "OUT" + std::to_string(i) + ",";
    }
    both += "} AnalogOutputs;\n";
    const ostrel_test::ParsedC parsed = ostrel_test::parseC(both);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.inputs.size(), CParser::kMaxPortsPerSide);
    EXPECT_EQ(parsed.outputs.size(), CParser::kMaxPortsPerSide);
}
