/*
 * Feeds C source text to the parser and checks the ports it returns and the text it writes to
 * stderr. The tests go through one helper, which captures stderr, parses and hands back both
 * results as one value. Hand-written tables pin single sources and conditional groups, two
 * generated sources try sheer size, and a last test compares random token mixes with the
 * regular-expression reading in referenceC.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/CPortParser.h"

using ostrel::CParser;
using ostrel::Port;

namespace {

// Holds its own vectors, so the result stays valid after the parser that filled it is gone.
struct ParsedC {
    std::vector<Port> ports;
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::string diagnostics;
};

// Capturing starts before the parser is constructed, so text written by the constructor is caught
// too. GoogleTest allows one stderr capture at a time, so calls must not overlap.
ParsedC parseC(const std::string& source) {
    testing::internal::CaptureStderr();
    const CParser parser(source);
    // Braces evaluate their items from left to right, so the capture ends after the three getters
    // have run and includes anything they write. Moving the last item forward would lose that.
    return ParsedC{parser.getPorts(), parser.getInputs(), parser.getOutputs(), testing::internal::GetCapturedStderr()};
}

// Compared as a whole, line break included. referenceC spells out the same sentence, so a change
// of wording has to be made in both places.
const std::string kNoPorts = "No valid enum port declarations found in the provided code.\n";

} // namespace

TEST(CParser, Cases) {
    // The ports are listed in source order with both directions mixed; the expected inputs and
    // outputs are derived from this one list below.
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
        {"typedef enum { } AnalogInputs;", {}},
        // Comments inside the body add nothing; a commented-out enumeration is gone.
        {"typedef enum { A, // B\n /* C, */ D } AnalogInputs;\n// typedef enum { E } AnalogOutputs;",
         {{"input", "AnalogInputs", 32, "A"}, {"input", "AnalogInputs", 32, "D"}}},
        // Initialisers are words too.
        {"typedef enum { A = 3, B = 0x10 } DigitalOutputs;",
         {{"output", "DigitalOutputs", 1, "A"},
          {"output", "DigitalOutputs", 1, "3"},
          {"output", "DigitalOutputs", 1, "B"},
          {"output", "DigitalOutputs", 1, "0x10"}}},
        {"typedef enum tag { A } AnalogInputs;", {}},
        {"enum AnalogInputs { A };", {}},
        {"typedef enum { A } AnalogInputsX;", {}},
        // Another enumeration in front is swallowed into the body.
        {"typedef enum { X } Mode; typedef enum { B } AnalogInputs;",
         {{"input", "AnalogInputs", 32, "X"},
          {"input", "AnalogInputs", 32, "Mode"},
          {"input", "AnalogInputs", 32, "typedef"},
          {"input", "AnalogInputs", 32, "enum"},
          {"input", "AnalogInputs", 32, "B"}}},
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
        // Splitting by direction keeps the order within each half: A (input), Q (output), B
        // (input) gives inputs A, B and outputs Q.
        for (const Port& port : c.ports) {
            (port.direction == "input" ? inputs : outputs).push_back(port);
        }
        EXPECT_EQ(parsed.inputs, inputs);
        EXPECT_EQ(parsed.outputs, outputs);
        // The whole captured text must match, so any stray message beside found ports fails the
        // case.
        EXPECT_EQ(parsed.diagnostics, c.ports.empty() ? kNoPorts : "");
    }
}

// The groups of #if, #elif and #else that are left out whatever the compiler is told, and those that may be in.
TEST(CParser, ConditionalGroups) {
    // Joins the port names with single blanks, "A B" for two ports and an empty string for none.
    // Kind, width and diagnostics are dropped, as the cases below ask only which groups were read.
    const auto names = [](const std::string& source) {
        std::string result;
        // The loop binds to a member of the temporary ParsedC, which keeps the whole temporary
        // alive until the loop ends.
        for (const Port& port : parseC(source).ports) {
            result += (result.empty() ? "" : " ") + port.name;
        }
        return result;
    };
    // The closing line break lets a directive appended next start on a line of its own.
    const auto enumeration = [](const std::string& name) { return "typedef enum { " + name + " } DigitalInputs;\n"; };
    struct Case {
        std::string source;
        std::string names;
    };
    // In the first case 0 rules out A, 1 takes B, and the #else is shut out by it. In the second
    // the value of X is unknown, so A may be in; B may be in as well if X is false, but the 1
    // still shuts out C, hence "A B".
    const std::vector<Case> cases = {
        {"#if 0\n" + enumeration("A") + "#elif 1\n" + enumeration("B") + "#else\n" + enumeration("C") + "#endif\n",
         "B"},
        {"#if X\n" + enumeration("A") + "#elif 1\n" + enumeration("B") + "#else\n" + enumeration("C") + "#endif\n",
         "A B"},
        {"#if 0\n" + enumeration("A") + "#elif X\n" + enumeration("B") + "#elif 0\n" + enumeration("C") + "#else\n" +
             enumeration("D") + "#endif\n",
         "B D"},
        {"#if (0)\n" + enumeration("A") + "#endif\n#if 0x0UL\n" + enumeration("B") + "#endif\n", ""},
        {"  #  if 0\n" + enumeration("A") + "  #  endif\n" + enumeration("B"), "B"},
        // A directive continued over a backslash: "0 || 1" is no plain number.
        {"#if 0 \\\n || 1\n" + enumeration("A") + "#endif\n", "A"},
        {"#if 0 /* off */\n" + enumeration("A") + "#endif // off\n" + enumeration("B"), "B"},
        {"#ifndef GUARD_H\n#define GUARD_H\n" + enumeration("A") + "#endif\n", "A"},
        {"#if 0\n" + enumeration("A"), ""}, // never closed: off to the end
        {"#endif\n#else\n" + enumeration("A"), "A"},
        {"\"#if 0\"\n" + enumeration("A") + "\"#endif\"\n", "A"}, // directives in strings are none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(c.source), c.names) << c.source;
    }
}

TEST(CParser, LargeCommentAndManyEnumerators) {
    // The comment is filled with 1,048,576 stars, each of which could begin the closing mark,
    // though just the last star is followed by a slash.
    std::string source = "/*" + std::string(1 << 20, '*') + "*/\ntypedef enum {\n";
    for (int i = 0; i < 5000; ++i) {
        source += "  P" + std::to_string(i) + ",\n";
    }
    source += "} AnalogOutputs;\n";
    const ParsedC parsed = parseC(source);
    // Must stop the test on failure, because the next check reads index 4999.
    ASSERT_EQ(parsed.outputs.size(), 5000u);
    // The last name shows that nothing was cut off or reordered. The parentheses keep the macro
    // from splitting the braced list at its commas.
    EXPECT_EQ(parsed.outputs[4999], (Port{"output", "AnalogOutputs", 32, "P4999"}));
    EXPECT_TRUE(parsed.inputs.empty());
}

// Each enumeration is closed but named Other, which is no port type, so none gives a port. At 26
// characters apiece the text is 520,000 characters long; a reading that ran from each typedef to
// the end of the text would need time growing with the square of the count. No time limit is
// checked, so such a slowdown shows only in how long the test runs.
TEST(CParser, ManyUnclosedEnumerations) {
    std::string source;
    for (int i = 0; i < 20000; ++i) {
        source += "typedef enum { A } Other; ";
    }
    EXPECT_EQ(parseC(source).diagnostics, kNoPorts);
}

TEST(CParser, AgreesWithRegularExpressionReading) {
    // Tokens are joined without separators, so neighbours can merge: "A" and "b_2" become the
    // single word "Ab_2". The quotes, backslash and comment marks make literals and comments begin
    // and end in odd places.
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
    // The seed is fixed and the engine's sequence is set by the standard. Taking remainders
    // instead of using a library distribution, whose results may differ between implementations,
    // gives the same sources everywhere.
    std::mt19937 random(4242);
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        // From 1 to 30 tokens, so the source is never empty and stays small enough for the
        // standard regex matcher.
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            source += tokens[random() % tokens.size()];
        }
        SCOPED_TRACE(source);
        const ParsedC parsed = parseC(source);
        const ostrel_test::ReferenceResult expected = ostrel_test::referenceC(source);
        // Stops at the first source on which the two readings differ; the trace above prints that
        // source.
        ASSERT_EQ(parsed.ports, expected.ports);
        ASSERT_EQ(parsed.diagnostics, expected.diagnostics);
    }
}
