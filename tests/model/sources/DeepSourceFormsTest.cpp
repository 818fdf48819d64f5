// Block sources built to nest without end, read as the studio reads a block in the background: each is refused with
// its reason on the block, never by exhausting the reading thread's stack.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CParserTesting.h"
#include "model/sources/BlockSourceReading.h"
#include "model/sources/c/CExpressionReader.h"
#include "support/TempDir.h"

using ostrel::BlockLanguage;

namespace {

// Far deeper than any reading that recursed once per level could go on a thread's stack.
constexpr int kHostileDepth = 50000;

std::string repeated(const std::string& piece, int times = kHostileDepth) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The block's message: its first problem, or the first port warning as "port: why".
std::string messageOf(const ostrel::BlockSourceReading& reading) {
    if (reading.failure) {
        return "failure: " + *reading.failure;
    }
    if (!reading.problems.empty()) {
        return reading.problems.front();
    }
    if (!reading.warnings.empty()) {
        return reading.warnings.front().port + ": " + reading.warnings.front().text;
    }
    return "read " + std::to_string(reading.ports.size()) + " ports";
}

// Reads the block source on a thread of its own, started as the reading pool starts its threads (with the system's
// default stack size), as the studio reads a block source that is not small.
std::string readOnAPoolThread(BlockLanguage language, const std::string& path, const std::string& folder) {
    std::string message;
    std::thread reader([&] { message = messageOf(ostrel::readBlockSourcePorts(language, path, folder)); });
    reader.join();
    return message;
}

struct HostileForm {
    const char* what;
    BlockLanguage language;
    std::string source;
    std::string message;
};

std::vector<HostileForm> hostileForms() {
    const std::string cValue = "Line 1: AnalogInputs is not C: the value of A is not a constant expression: ";
    const std::string enumerators = " } AnalogInputs;\n";
    const std::string deepIf = "Line 1: cannot evaluate #if: nested too deeply";
    const std::string verilogWidth = "module m(input [";
    const std::string verilogEnd = ":0] a);\nendmodule\n";
    return {
        {"sizeof of sizeof", BlockLanguage::C, "typedef enum { A = " + repeated("sizeof ") + "1, B" + enumerators,
         cValue + "nested too deeply"},
        {"unary minus", BlockLanguage::C, "typedef enum { A = " + repeated("- ") + "1" + enumerators,
         cValue + "nested too deeply"},
        {"casts", BlockLanguage::C, "typedef enum { A = " + repeated("(int)") + "1" + enumerators,
         cValue + "nested too deeply"},
        {"parentheses", BlockLanguage::C, "typedef enum { A = " + repeated("(") + "1" + repeated(")") + enumerators,
         cValue + "nested too deeply"},
        {"conditionals", BlockLanguage::C, "typedef enum { A = " + repeated("1 ? 1 : ") + "1" + enumerators,
         cValue + "nested too deeply"},
        {"array bounds in type names", BlockLanguage::C,
         "typedef enum { A = " + repeated("sizeof(char[") + "1" + repeated("])") + enumerators,
         cValue + "nested too deeply"},
        {"every unary form at once", BlockLanguage::C,
         "typedef enum { A = " + repeated("!~sizeof -(long)+(") + "1" + repeated(")") + enumerators,
         cValue + "nested too deeply"},
        {"#if parentheses", BlockLanguage::C, "#if " + repeated("(") + "1" + repeated(")") + "\n#endif\n", deepIf},
        {"#if unary operators", BlockLanguage::C, "#if " + repeated("- ! ~ ") + "1\n#endif\n", deepIf},
        {"#if conditionals", BlockLanguage::C, "#if " + repeated("1 ? 1 : ") + "1\n#endif\n", deepIf},
        {"#if parentheses a macro brings", BlockLanguage::C,
         "#define OPEN " + repeated("(", 100) + "\n#if " + repeated("OPEN ", 500) + "1\n#endif\n",
         "Line 2: cannot evaluate #if: nested too deeply"},
        {"Verilog parentheses", BlockLanguage::Verilog, verilogWidth + repeated("(") + "1" + repeated(")") + verilogEnd,
         "a: the expression is nested too deeply"},
        {"Verilog unary operators", BlockLanguage::Verilog, verilogWidth + repeated("-~") + "1" + verilogEnd,
         "a: the expression is nested too deeply"},
        {"Verilog conditionals", BlockLanguage::Verilog, verilogWidth + repeated("1 ? 1 : ") + "1" + verilogEnd,
         "a: the expression is nested too deeply"},
        {"Verilog operator chains", BlockLanguage::Verilog, verilogWidth + repeated("1 + ") + "1" + verilogEnd,
         "a: the expression is nested too deeply"},
        {"Verilog $clog2", BlockLanguage::Verilog,
         verilogWidth + repeated("$clog2(") + "1" + repeated(")") + verilogEnd,
         "a: the expression is nested too deeply"},
        {"Verilog structures", BlockLanguage::Verilog,
         "module m(input " + repeated("struct packed { ") + "logic x;" + repeated(" } y;", kHostileDepth - 1) +
             " } a);\nendmodule\n",
         "a: its types nest too deeply"},
        {"Verilog macro arguments", BlockLanguage::Verilog,
         "`define F(x) x\nmodule m(input [" + repeated("`F(") + "1" + repeated(")") + verilogEnd,
         "a: `F is used with arguments nested more than 64 deep"},
    };
}

} // namespace

TEST(DeepSourceForms, AreRefusedWithTheirReasonOnAPoolThread) {
    ostrel_test::TempDir folder;
    for (const HostileForm& form : hostileForms()) {
        SCOPED_TRACE(form.what);
        const std::string path = (folder / (form.language == BlockLanguage::C ? "block.c" : "block.v")).string();
        ostrel_test::writeFile(path, form.source);
        EXPECT_EQ(readOnAPoolThread(form.language, path, folder.str()), form.message);
    }
}

// An enumerator's value and an #if condition are read by one reader, bounded in one place: each parenthesis, unary
// operator, cast or sizeof is one level of the same depth in both.
TEST(DeepSourceForms, BothCReadersTakeTheSameDepth) {
    using ostrel::c_source::kMaxExpressionDepth;
    struct Nesting {
        std::string open;
        std::string close;
    };
    const std::vector<Nesting> nestings = {{"(", ")"}, {"- ", ""}, {"(long)", ""}, {"sizeof ", ""}};
    for (const Nesting& nesting : nestings) {
        SCOPED_TRACE(nesting.open);
        const auto nested = [&](int depth) {
            return repeated(nesting.open, depth) + "1" + repeated(nesting.close, depth);
        };
        // The outermost level is the expression itself.
        const std::string deepest = nested(kMaxExpressionDepth - 1);
        const std::string tooDeep = nested(kMaxExpressionDepth);
        EXPECT_EQ(ostrel_test::namesOrProblem("typedef enum { A = " + deepest + ", B } AnalogInputs;"), "A B");
        EXPECT_EQ(ostrel_test::namesOrProblem("typedef enum { A = " + tooDeep + ", B } AnalogInputs;"),
                  "Line 1: AnalogInputs is not C: the value of A is not a constant expression: nested too deeply");
        if (nesting.open == "(" || nesting.open == "- ") { // the preprocessor reads no casts nor sizeof
            EXPECT_EQ(ostrel_test::namesOrProblem("#if " + deepest + "\n" + ostrel_test::enumeration("A") + "#endif\n"),
                      "A");
            EXPECT_EQ(ostrel_test::namesOrProblem("#if " + tooDeep + "\n#endif\n"),
                      "Line 1: cannot evaluate #if: nested too deeply");
        }
    }
}
