#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/sources/CParserTesting.h"
#include "model/sources/PortParserReference.h"
#include "model/sources/c/CPortParser.h"

using ostrel::CParser;
using ostrel::Port;
using ostrel_test::enumeration;
using ostrel_test::kNoPorts;
using ostrel_test::namesOrProblem;
using ostrel_test::parseC;
using ostrel_test::ParsedC;

TEST(CParser, Cases) {
    struct Case {
        std::string source;
        std::vector<Port> ports;
    };
    const std::vector<Case> cases = {
        {"typedef enum { IN_A, IN_B } AnalogInputs;",
         {{"input", "AnalogInputs", 32, "IN_A"}, {"input", "AnalogInputs", 32, "IN_B"}}},
        {"typedef enum { LED } DigitalOutputs;", {{"output", "DigitalOutputs", 1, "LED"}}},
        {"typedef enum {\n  SW,\n} DigitalInputs ;\ntypedef enum{ V }AnalogOutputs;",
         {{"input", "DigitalInputs", 1, "SW"}, {"output", "AnalogOutputs", 32, "V"}}},
        // Comments inside the body add nothing; a commented-out enumeration is gone.
        {"typedef enum { A, // B\n /* C, */ D } AnalogInputs;\n// typedef enum { E } AnalogOutputs;",
         {{"input", "AnalogInputs", 32, "A"}, {"input", "AnalogInputs", 32, "D"}}},
        // An enumerator's value gives no port.
        {"typedef enum { A = 3, B = 0x10 } DigitalOutputs;",
         {{"output", "DigitalOutputs", 1, "A"}, {"output", "DigitalOutputs", 1, "B"}}},
        // A tag names the same enumeration.
        {"typedef enum tag { A } AnalogInputs;", {{"input", "AnalogInputs", 32, "A"}}},
        {"enum AnalogInputs { A };", {}},
        {"typedef enum { A } AnalogInputsX;", {}},
        // An enumeration of another type gives no ports, also right in front of a port enumeration.
        {"typedef enum { X } Mode; typedef enum { B } AnalogInputs;", {{"input", "AnalogInputs", 32, "B"}}},
        {"typedef enum {MODE_A, MODE_B} Mode; typedef enum {IN1, IN2} AnalogInputs;",
         {{"input", "AnalogInputs", 32, "IN1"}, {"input", "AnalogInputs", 32, "IN2"}}},
        {"typedef enum { X } Mode;\ntypedef struct { int a; } S;\ntypedef enum { B } DigitalOutputs;",
         {{"output", "DigitalOutputs", 1, "B"}}},
        // A body holds no brace: one that opens behind "typedef enum" begins the enumeration.
        {"typedef enum { A, typedef enum { B } AnalogInputs;", {{"input", "AnalogInputs", 32, "B"}}},
        {"typedef enum { A { B } AnalogInputs;", {}},
        // Digraphs are braces.
        {"typedef enum <% D %> DigitalInputs;", {{"input", "DigitalInputs", 1, "D"}}},
        // The same type twice contributes twice, in source order.
        {"typedef enum { A } DigitalInputs; typedef enum { Q } DigitalOutputs; typedef enum { B } DigitalInputs;",
         {{"input", "DigitalInputs", 1, "A"},
          {"output", "DigitalOutputs", 1, "Q"},
          {"input", "DigitalInputs", 1, "B"}}},
        {"int main() { return 0; }", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ParsedC parsed = parseC(c.source);
        EXPECT_EQ(parsed.ports, c.ports);
        std::vector<Port> inputs;
        std::vector<Port> outputs;
        for (const Port& port : c.ports) {
            (port.direction == "input" ? inputs : outputs).push_back(port);
        }
        EXPECT_EQ(parsed.inputs, inputs);
        EXPECT_EQ(parsed.outputs, outputs);
        EXPECT_EQ(parsed.diagnostics, c.ports.empty() ? kNoPorts : "");
    }
}

// Only the groups the compiler compiles declare ports: the first whose condition holds, with the file's own macros,
// and a macro the file does not define is undefined.
TEST(CParser, ConditionalGroups) {
    struct Case {
        std::string source;
        std::string names;
    };
    const std::vector<Case> cases = {
        {"#if 0\n" + enumeration("A") + "#elif 1\n" + enumeration("B") + "#else\n" + enumeration("C") + "#endif\n",
         "B"},
        {"#if X\n" + enumeration("A") + "#elif 1\n" + enumeration("B") + "#else\n" + enumeration("C") + "#endif\n",
         "B"},
        {"#if 0\n" + enumeration("A") + "#elif X\n" + enumeration("B") + "#elif 0\n" + enumeration("C") + "#else\n" +
             enumeration("D") + "#endif\n",
         "D"},
        {"#define X\n#if 0\n" + enumeration("A") + "#elif defined X\n" + enumeration("B") + "#elif 1\n" +
             enumeration("C") + "#else\n" + enumeration("D") + "#endif\n",
         "B"},
        {"#ifdef USE_WIDE\ntypedef enum {A, B, C} AnalogInputs;\n#else\ntypedef enum {A, B} AnalogInputs;\n#endif\n",
         "A B"},
        {"#define USE_WIDE\n#ifdef USE_WIDE\ntypedef enum {A, B, C} AnalogInputs;\n#else\ntypedef enum {A, B} "
         "AnalogInputs;\n#endif\n",
         "A B C"},
        {"#define W 1\n#undef W\n#ifndef W\n" + enumeration("A") + "#endif\n#ifdef W\n" + enumeration("B") + "#endif\n",
         "A"},
        {"#if (0)\n" + enumeration("A") + "#endif\n#if 0x0UL\n" + enumeration("B") + "#endif\n",
         CParser::kNoPortEnumeration},
        {"  #  if 0\n" + enumeration("A") + "  #  endif\n" + enumeration("B"), "B"},
        {"#if 0 \\\n || 1\n" + enumeration("A") + "#endif\n", "A"},
        {"#if 0 /* off */\n" + enumeration("A") + "#endif // off\n" + enumeration("B"), "B"},
        {"#ifndef GUARD_H\n#define GUARD_H\n" + enumeration("A") + "#endif\n", "A"},
        {"\"#if 0\"\n" + enumeration("A") + "\"#endif\"\n", "A"}, // directives in strings are none
        // Nested: a group left out leaves out all inside it, unevaluated; a compiled one evaluates its own.
        {"#define N 2\n#if N == 2\n#if defined(M)\n" + enumeration("A") + "#elif N > 1 && !defined M\n" +
             enumeration("B") + "#endif\n#else\n#if 1/0\n" + enumeration("C") + "#endif\n#endif\n",
         "B"},
        // Once a group is compiled, the conditions behind it are neither evaluated nor checked.
        {"#if 1\n" + enumeration("A") + "#elif 1/0\n#elif (\n#endif\n", "A"},
        // In a group left out, a directive is only counted: garbage, #error and apostrophes are nothing.
        {"#if 0\nit's a note /* with no end\n#if (((\n#error no\n#else\n#endif\n#endif\n" + enumeration("A"), "A"},
        // Digraphs, and blanks and comments before the hash.
        {"%:if 0\n" + enumeration("A") + "%:endif\n /* c */ # /* c */ if 0\n" + enumeration("B") + "#endif\n" +
             enumeration("C"),
         "C"},
        // Carriage returns end lines as line feeds do.
        {"#if 0\r\n" + enumeration("A") + "#endif\r#if 1\r\n" + enumeration("B") + "#endif\r\n", "B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOrProblem(c.source), c.names) << c.source;
    }
}

// Conditions are integer constant expressions of C with the file's macros; each expected value is what gcc -E says.
TEST(CParser, ConditionsAreEvaluatedAsThePreprocessorDoes) {
    const std::string macros = "#define ONE 1\n#define TWO (ONE + 1)\n#define SELF SELF\n#define EMPTY_PLUS\n"
                               "#define PAR (1 + 2)\n#define HAS_DEF defined(ONE)\n#define FUNC(x) x\n"
                               "#define CHAIN LINK\n#define LINK TWO\n";
    struct Case {
        const char* condition;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"-1 < 0u", false}, // unsigned arithmetic once an operand is unsigned
        {"-1 < 0", true},
        {"(-1 >> 1u) < 0", true}, // a shift keeps its left operand's type
        {"1u << -1", false},      // a negative count shifts the other way
        {"-8 >> -1 == -16", true},
        {"-1 >> 64 == -1", true},
        {"1 << 64", false},
        {"0xffffffffffffffff == -1", true}, // too large for a signed value: unsigned
        {"18446744073709551615u == -1", true},
        {"0x7fffffffffffffff + 1 < 0", true}, // wraps
        {"(1 ? -1 : 0u) > 0", true},          // ?: takes the type of both branches
        {"(0 ? 1/0 : 2) == 2", true},         // what ?:, && and || leave out is not evaluated
        {"0 && 1/0", false},
        {"1 || 1 % 0", true},
        {"1, 0", false},
        {"(0b101 | 010) == 13", true},
        {"0x1F == 31 && 017 == 15 && 10UL == 10 && 7llu == 7 && 3Lu == 3", true},
        {R"('A' == 65 && '\n' == 10 && '\0' == 0 && '\x41' == 65 && '\101' == 65 && '\'' == 39 && L'a' == 97)", true},
        {"-7 / 2 == -3 && -7 % 2 == -1 && 7 / -2 == -3", true},
        {"(-9223372036854775807 - 1) / -1 < 0", true},
        {"~0 == -1 && ~0u > 0 && !0u == 1 && -1u > 0", true},
        {"2 + 3 * 4 == 14 && (2 + 3) * 4 == 20 && 1 + 2 << 1 == 6", true},
        {"1 == 1 == 1 && 2 < 3 < 1 == 0", true},
        {"5 & 3 ^ 6 | 8 == 14", true},
        {"1 ? 2 : 3 ? 0 : 0", true},
        {"UNDEFINED == 0 && !UNDEFINED", true},
        {"defined ONE && defined(ONE) && !defined TWO_UNDEF", true},
        {"ONE + TWO == 3", true},
        {"SELF == 0", true}, // a macro is not expanded inside its own text
        {"EMPTY_PLUS 1", true},
        {"PAR * 2 == 6", true},
        {"HAS_DEF", true},   // "defined" that a macro brings is evaluated too
        {"FUNC == 0", true}, // the name of a macro with arguments, without them, is no call
        {"CHAIN == 2", true},
    };
    for (const Case& c : cases) {
        const std::string source =
            macros + "#if " + c.condition + "\n" + enumeration("YES") + "#else\n" + enumeration("NO") + "#endif\n";
        EXPECT_EQ(namesOrProblem(source), c.holds ? "YES" : "NO") << c.condition;
    }
}

// What the reader cannot take as the compiler does gives no ports but the reason and its line; the compiler refuses
// each of these too, except the call of a macro with arguments, which is not expanded here.
TEST(CParser, WhatCannotBeReadIsTheProblem) {
    const std::string a = enumeration("A");
    struct Case {
        std::string source;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"#define DIV 0\n#if 10 / DIV\n" + a + "#endif\n", "Line 2: cannot evaluate #if: division by zero"},
        {"#if 0\n#elif 1 % 0\n#endif\n" + a, "Line 2: cannot evaluate #elif: division by zero"},
        {"#define AT_LEAST(v) (v)\n#if AT_LEAST(2)\n" + a + "#endif\n",
         "Line 2: cannot evaluate #if: AT_LEAST(...) is not expanded here"},
        {"#if (1 + 2\n" + a + "#endif\n", "Line 1: cannot evaluate #if: missing ')'"},
        {"#if 1 +\n#endif\n", "Line 1: cannot evaluate #if: '+' has no right operand"},
        {"#if 1 2\n#endif\n", "Line 1: cannot evaluate #if: missing operator before '2'"},
        {"#if 1 ? 2\n#endif\n", "Line 1: cannot evaluate #if: '?' without ':'"},
        {"#if X = 1\n#endif\n", "Line 1: cannot evaluate #if: '=' is not valid in a condition"},
        {"#if \"s\"\n#endif\n", "Line 1: cannot evaluate #if: '\"s\"' is not valid in a condition"},
        {"#if 1.0\n#endif\n", "Line 1: cannot evaluate #if: floating constant 1.0"},
        {"#if 08\n#endif\n", "Line 1: cannot evaluate #if: invalid digit 8 in octal constant 08"},
        {"#if 1xyz\n#endif\n", "Line 1: cannot evaluate #if: invalid integer constant 1xyz"},
        {"#if 99999999999999999999\n#endif\n",
         "Line 1: cannot evaluate #if: integer constant 99999999999999999999 is too large"},
        {"#if 'ab'\n#endif\n",
         "Line 1: cannot evaluate #if: the value of character constant 'ab' depends on the compiler"},
        {"#if defined\n#endif\n", "Line 1: cannot evaluate #if: defined needs a macro name"},
        {"#if defined(X\n#endif\n", "Line 1: cannot evaluate #if: missing ')' after defined"},
        {"#if " + std::string(200, '(') + "1" + std::string(200, ')') + "\n#endif\n",
         "Line 1: cannot evaluate #if: nested too deeply"},
        {"#if " +
             [] {
                 std::string chain;
                 for (int i = 0; i < 300; ++i) {
                     chain += "1 ? 1 : ";
                 }
                 return chain;
             }() +
             "1\n#endif\n",
         "Line 1: cannot evaluate #if: nested too deeply"},
        {"#define E\n#if E\n#endif\n", "Line 2: #if has no condition"},
        {"#ifdef\n#endif\n", "Line 1: #ifdef needs a macro name"},
        {"#ifndef 3\n#endif\n", "Line 1: #ifndef needs a macro name, not '3'"},
        {a + "#endif\n", "Line 2: #endif without #if"},
        {"#else\n" + a, "Line 1: #else without #if"},
        {"#elif 1\n", "Line 1: #elif without #if"},
        {"#if 1\n" + a + "#else\n#else\n#endif\n", "Line 4: #else after #else"},
        {"#if 0\n#else\n#elif 1\n#endif\n", "Line 3: #elif after #else"},
        {"#ifdef X\n" + a, "Line 1: #ifdef without #endif"},
        {"#if 1\n#if 0\n#endif\n" + a, "Line 1: #if without #endif"},
        {"#ifndef BOARD\n#  error \"BOARD must be defined\"  \n#endif\n" + a,
         "Line 2: #error \"BOARD must be defined\""},
        {"#define\n", "Line 1: #define needs a macro name"},
        {"#define defined 1\n", "Line 1: 'defined' cannot be a macro name"},
        {a + "/* never closed\n" + enumeration("B"), "Line 2: comment never closed"},
        // A comment never closed hides the #endif behind it.
        {"#if 1\n/*\n#endif\n", "Line 2: comment never closed"},
        // Line numbers count the lines of the file, spliced and commented ones included.
        {"/* one\ntwo */\n#define A \\\n  1\n#if A / 0\n#endif\n", "Line 5: cannot evaluate #if: division by zero"},
        // Enumerators the compiler would take from a macro with arguments or an included file are not guessed.
        {"#define PORTS(X) X(SW1) X(SW2)\n#define AS_ENUM(n) n,\ntypedef enum { PORTS(AS_ENUM) } DigitalInputs;\n",
         "Line 3: DigitalInputs uses the macro PORTS, which is not expanded here"},
        {"typedef enum {\n#define X(name) name,\n#include \"analog.def\"\n#undef X\n} AnalogInputs;\n",
         "Line 3: AnalogInputs takes enumerators from #include \"analog.def\", which is not read: included files are "
         "not "
         "read here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const ParsedC parsed = parseC(c.source);
        EXPECT_EQ(parsed.problem, c.problem);
        EXPECT_TRUE(parsed.ports.empty());
        EXPECT_EQ(parsed.diagnostics, "");
    }
}

// Directive lines, with their continued lines, are no enumeration words, and comments are read around them as the
// compiler reads them.
TEST(CParser, DirectiveLinesDeclareNothing) {
    struct Case {
        std::string source;
        std::string names;
    };
    const std::vector<Case> cases = {
        // An X-macro and other directives inside the body: their lines give no ports, and a macro defined there but
        // not used in the body changes nothing.
        {"typedef enum {\n#define LIST(X) \\\n    X(a) \\\n    X(n)\n#pragma pack(push, 1)\n  AIN0, /* first */\n"
         "  AIN1 // second\n#pragma pack(pop)\n#undef LIST\n#line 40\n#  \n#ident \"x\"\n} AnalogInputs;\n",
         "AIN0 AIN1"},
        // A comment that ends on the line of a hash leaves the hash first on its line: a directive.
        {"/* spans\n   lines */ #if 0\n" + enumeration("A") + "#endif\n" + enumeration("B"), "B"},
        // A comment that starts after text keeps the hash behind it from being first on its line: no directive, and
        // its words are no port outside an enumeration.
        {"int x; /* spans\n   lines */ #if 0\n" + enumeration("A"), "A"},
        // A directive goes on over a comment spanning lines, and over a backslash with blanks behind it.
        {"#define ON /* spans\n  lines */ 1\n#if ON \\  \n && 1\n" + enumeration("A") + "#endif\n", "A"},
        // A line comment continued by a backslash takes the next line with it.
        {"// note \\\n#if 0\n" + enumeration("A"), "A"},
        // A spliced line inside a name joins the name.
        {"typedef enum { AI\\\nN0 } AnalogInputs;\n", "AIN0"},
        // In an #include, <...> holds no comment.
        {"#include <a//b.h>\n#if 0\n" + enumeration("A") + "#endif\n" + enumeration("B"), "B"},
        // Macros used outside the port enumerations change nothing of the ports.
        {"#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#define N 4\nint v[N];\nint m = MAX(1, 2);\n" + enumeration("A"),
         "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(namesOrProblem(c.source), c.names) << c.source;
    }
}

TEST(CParser, LargeCommentAndManyEnumerators) {
    std::string source = "/*" + std::string(1 << 20, '*') + "*/\ntypedef enum {\n";
    for (int i = 0; i < 5000; ++i) {
        source += "  P" + std::to_string(i) + ",\n";
    }
    source += "} AnalogOutputs;\n";
    const ParsedC parsed = parseC(source);
    ASSERT_EQ(parsed.outputs.size(), 5000u);
    EXPECT_EQ(parsed.outputs[4999], (Port{"output", "AnalogOutputs", 32, "P4999"}));
    EXPECT_TRUE(parsed.inputs.empty());
}

TEST(CParser, ManyUnclosedEnumerations) {
    std::string source;
    for (int i = 0; i < 20000; ++i) {
        source += "typedef enum { A } Other; ";
    }
    EXPECT_EQ(parseC(source).diagnostics, kNoPorts);
}

TEST(CParser, AgreesWithRegularExpressionReading) {
    const std::vector<std::string> tokens = {"typedef",
                                             "enum",
                                             " ",
                                             "\n",
                                             "{",
                                             "}",
                                             ";",
                                             ",",
                                             "A",
                                             "b_2",
                                             "=",
                                             "3",
                                             "AnalogInputs",
                                             "DigitalInputs",
                                             "AnalogOutputs",
                                             "DigitalOutputs",
                                             "Mode",
                                             "//",
                                             "/*",
                                             "*/",
                                             "x",
                                             "\"",
                                             "'",
                                             "\\"};
    std::mt19937 random(4242);
    int undetermined = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            source += tokens[random() % tokens.size()];
        }
        SCOPED_TRACE(source);
        const ParsedC parsed = parseC(source);
        const ostrel_test::ReferenceResult expected = ostrel_test::referenceC(source);
        if (expected.undetermined) {
            ++undetermined;
            continue;
        }
        ASSERT_EQ(parsed.ports, expected.ports);
        ASSERT_EQ(parsed.diagnostics, expected.diagnostics);
        ASSERT_EQ(parsed.problem.empty(), expected.problem.empty()) << parsed.problem;
    }
    EXPECT_LT(undetermined, 100);
}
