// The names a C block source uses outside its own text: its macros where the declaration of a port enumeration stands,
// the names the language predefines, and the names only the compiler or a system header may define. Each expected
// reading is what gcc -std=c17 -E gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CParserTesting.h"

using ostrel::CParser;
using ostrel_test::enumeration;
using ostrel_test::namesOrProblem;

namespace {

struct NamesCase {
    std::string source;
    std::string names; // or the problem
};

void expectNameReadings(const std::vector<NamesCase>& cases) {
    for (const NamesCase& c : cases) {
        EXPECT_EQ(namesOrProblem(c.source), c.names) << c.source;
    }
}

} // namespace

// A macro that takes no arguments stands for its text wherever the declaration uses it: the type's name, the
// keywords, the enumerators; as defined where it is used.
TEST(CParserMacros, MacrosThatTakeNoArgumentsAreExpandedInTheDeclaration) {
    expectNameReadings({
        {"#define T AnalogInputs\ntypedef enum {A} T;\n", "A"},
        {"#define T AnalogInputs\n#define U T\ntypedef enum {A} U;\n", "A"},
        {"#define END AnalogOutputs;\ntypedef enum {Y} END\n", "Y"},
        {"#define TE typedef enum\nTE { B } DigitalInputs;\n", "B"},
        {"#define ATTR\ntypedef enum ATTR { C } DigitalOutputs;\n", "C"},
        {"#define FIRST VIN\ntypedef enum {\n  FIRST,\n  IIN\n} AnalogInputs;\n", "VIN IIN"},
        {"#define SELF SELF\ntypedef enum { SELF } AnalogOutputs;\n", "SELF"},
        // __LINE__ stands for a number, here an enumerator's value, which gives no pin.
        {"typedef enum { A = \\\n __LINE__ } AnalogInputs;\n", "A"},
        // Defined after the declaration, or undefined before it: the name stands as written.
        {"typedef enum {A} T;\n#define T AnalogInputs\n", CParser::kNoPortEnumeration},
        {"#define T AnalogInputs\n#undef T\ntypedef enum {A} T;\n", CParser::kNoPortEnumeration},
        // A macro that takes arguments, used without them, is no call.
        {"#define F(x) x\ntypedef enum { F } AnalogInputs;\n", "F"},
        // A use of a macro with arguments outside the port enumerations that does not name their types is nothing.
        {"#define MAX(a, b) ((a) > (b) ? (a) : (b))\nint m = MAX(1,\n 2);\n" + enumeration("A"), "A"},
    });
}

TEST(CParserMacros, WhatAMacroWithArgumentsWouldDeclareIsTheProblem) {
    expectNameReadings({
        {"#define DECLARE(type, ...) typedef enum { __VA_ARGS__ } type;\nDECLARE(AnalogInputs, A, B)\n",
         "Line 2: DECLARE(...) names AnalogInputs and is not expanded here"},
        {"#define INPUTS(...) typedef enum { __VA_ARGS__ } DigitalInputs;\n\nINPUTS(A, B)\n",
         "Line 3: INPUTS(...) names DigitalInputs and is not expanded here"},
        {"#define NAME(kind) kind##Inputs\ntypedef enum { A } NAME(Analog);\n",
         "Line 2: the name of the enumeration's type comes from NAME(...), which is not expanded here"},
        {"#define AS_ENUM(n) n,\ntypedef enum {\n  AS_ENUM(A)\n} DigitalOutputs;\n",
         "Line 3: DigitalOutputs uses the macro AS_ENUM, which is not expanded here"},
        // In an enumeration of another type, it declares no port; between "typedef" and "enum" it may change what the
        // typedef declares.
        {"#define AS_ENUM(n) n,\ntypedef enum { AS_ENUM(A) } Mode;\n" + enumeration("B"), "B"},
        {"#define F(x) x\ntypedef enum { typedef F(x) enum { A } AnalogInputs;\n",
         "Line 2: AnalogInputs uses the macro F, which is not expanded here"},
    });
}

// __STDC__, __STDC_VERSION__, __STDC_HOSTED__ and __LINE__ have the values a C17 compiler gives them; a C compiler
// never defines __cplusplus.
TEST(CParserMacros, PredefinedNamesHaveTheirC17Values) {
    const std::string yes = enumeration("YES");
    expectNameReadings({
        {"#if __STDC_VERSION__ == 201710L && __STDC__ == 1 && __STDC_HOSTED__ == 1\n" + yes + "#endif\n", "YES"},
        {"#if defined(__STDC__) && defined __STDC_VERSION__ && !defined(__cplusplus)\n" + yes + "#endif\n", "YES"},
        {"#ifdef __cplusplus\n" + enumeration("NO") + "#else\n" + yes + "#endif\n", "YES"},
        {"\n\n#if __LINE__ == 3\n" + yes + "#endif\n", "YES"},
        // A directive's __LINE__ is the line the name stands on, also behind a splice and from a macro's text.
        {"#if __LINE__ == 1 && \\\n __LINE__ == 2\n" + yes + "#endif\n", "YES"},
        {"#define L __LINE__\n\n#if L == 3\n" + yes + "#endif\n", "YES"},
        // #line renumbers the lines behind it.
        {"#line 100\n#if __LINE__ == 100\n" + yes + "#endif\n", "YES"},
        {"#define BASE 40\n#line BASE \"renamed.c\"\n\n#if __LINE__ == 41\n" + yes + "#endif\n", "YES"},
        {"#line x\n", "Line 1: #line needs a line number, not 'x'"},
        {"#line 2147483648\n", "Line 1: #line needs a line number, not '2147483648'"},
        // __FILE__ is a string, which no condition takes.
        {"#if __FILE__\n#endif\n", "Line 1: cannot evaluate #if: '\"\"' is not valid in a condition"},
        {"#ifdef __FILE__\n" + yes + "#endif\n", "YES"},
        // The file may define a predefined name itself.
        {"#undef __STDC_VERSION__\n#define __STDC_VERSION__ 199901L\n#if __STDC_VERSION__ < 201112L\n" + yes +
             "#endif\n",
         "YES"},
    });
}

// A name reserved to the compiler that a condition depends on may be defined by the compiler, to a value it alone
// knows: the block says so rather than taking it as undefined.
TEST(CParserMacros, ReservedNamesAConditionDependsOnAreTheProblem) {
    const std::string a = enumeration("A");
    const std::string reserved = ", a name reserved to the compiler, whose meaning is not known here";
    expectNameReadings({
        {"#ifdef __GNUC__\n" + a + "#endif\n", "Line 1: #ifdef depends on __GNUC__" + reserved},
        {"\n#ifndef _WIN32\n" + a + "#endif\n", "Line 2: #ifndef depends on _WIN32" + reserved},
        {"#if defined(__clang__) || 1\n" + a + "#endif\n", "Line 1: #if depends on __clang__" + reserved},
        {"#if __GNUC__ >= 4\n" + a + "#endif\n", "Line 1: #if depends on __GNUC__" + reserved},
        {"#if 0\n#elif _MSC_VER\n#endif\n", "Line 2: #elif depends on _MSC_VER" + reserved},
        {"#ifndef __STDC_NO_VLA__\n" + a + "#endif\n", "Line 1: #ifndef depends on __STDC_NO_VLA__" + reserved},
        // A condition decided without the name does not depend on it.
        {"#if 1 || defined(__GNUC__)\n" + a + "#endif\n", "A"},
        {"#if 0 && __GNUC__\n#else\n" + a + "#endif\n", "A"},
        {"#if 0\n#ifdef __GNUC__\n#endif\n#endif\n" + a, "A"},
        // Defined by the file, it is known, also before its #define, as in a header's guard; a name with one
        // underscore and a small letter is not reserved for macros.
        {"#define __MY_BOARD 1\n#if __MY_BOARD\n" + a + "#endif\n", "A"},
        {"#ifndef __BLOCK_H__\n#define __BLOCK_H__\n" + a + "#endif\n", "A"},
        {"#if 0\n#define _WIDE\n#endif\n#ifndef _WIDE\n" + a + "#endif\n", "A"},
        {"#ifndef _private\n" + a + "#endif\n", "A"},
    });
}

// A system header is not read: a condition that depends on a name the header may define is the problem; other names
// stay undefined.
TEST(CParserMacros, NamesASystemHeaderMayDefineAreTheProblem) {
    const std::string a = enumeration("A");
    expectNameReadings({
        {"#include <limits.h>\n#if INT_MAX > 32767\n" + a + "#endif\n",
         "Line 2: #if depends on INT_MAX, which #include <limits.h> (line 1) may define; system headers are not read "
         "here"},
        {"#include <stdio.h>\n#include <stdint.h>\n#ifdef UINT32_MAX\n" + a + "#endif\n",
         "Line 3: #ifdef depends on UINT32_MAX, which #include <stdint.h> (line 2) may define; system headers are not "
         "read here"},
        {"# include <stdarg.h>\n#ifndef va_copy\n#endif\n",
         "Line 2: #ifndef depends on va_copy, which #include <stdarg.h> (line 1) may define; system headers are not "
         "read here"},
        // A header of no standard may include any standard one.
        {"#include <board/hal.h>\n#if defined(NULL)\n#endif\n",
         "Line 2: #if depends on NULL, which #include <board/hal.h> (line 1) may define; system headers are not read "
         "here"},
        // What the headers included do not define, and names asked before them, stay undefined.
        {"#include <stdio.h>\n#if INT_MAX\n#else\n" + a + "#endif\n", "A"},
        {"#include <stdint.h>\n#include <board.h>\n#ifdef USE_WIDE\n#else\n" + a + "#endif\n", "A"},
        {"#ifndef INT_MAX\n" + a + "#endif\n#include <limits.h>\n", "A"},
        {"#if 0\n#include <limits.h>\n#endif\n#ifndef INT_MAX\n" + a + "#endif\n", "A"},
    });
}

// An #include "file" that is not read may define any name: a condition that depends on a name no macro stands for
// behind it is the problem, and so is a source without port enumerations.
TEST(CParserMacros, AFileNotReadIsTheProblemWhereTheReadingDependsOnIt) {
    const std::string a = enumeration("A");
    expectNameReadings({
        {"#include \"board.h\"\n#ifdef WIDE\n" + a + "#endif\n",
         "Line 2: #ifdef depends on WIDE, which #include \"board.h\" (line 1) may define; it is not read: included "
         "files are not read here"},
        {"#include \"board.h\"\n#define WIDE\n#ifdef WIDE\n" + a + "#endif\n", "A"},
        {"#ifdef WIDE\n#endif\n#include \"board.h\"\n" + a, "A"},
        {"/* ports */\n#  include   \"ports.h\"\n",
         "Line 2: #include \"ports.h\" is not read (included files are not read here), and no port enumeration is "
         "found without it"},
        {"#define PORTS \"ports.h\"\n#include PORTS\n",
         "Line 2: #include PORTS is not read (included files are not read here), and no port enumeration is found "
         "without it"},
        {"#include\n", "Line 1: #include names no file in quotes or angle brackets"},
        {"#include UNDEFINED\n", "Line 1: #include names no file in quotes or angle brackets"},
        {"#include <>\n", "Line 1: #include names no file in quotes or angle brackets"},
    });
}
