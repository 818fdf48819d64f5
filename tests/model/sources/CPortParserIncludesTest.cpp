// The files a C block source includes in quotes, read in their places as the compiler reads them, within the bounds
// every block source shares.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CParserTesting.h"
#include "model/sources/IncludeBudget.h"

using ostrel_test::enumeration;
using ostrel_test::namesOrProblem;

namespace {

// Files by name, as a reader finds them beside the source; counts how often it is asked.
class FilesBeside {
public:
    explicit FilesBeside(std::map<std::string, std::string> files) : files(std::move(files)) {}

    ostrel::IncludeReader reader() {
        return [this](std::string_view name, std::string_view) {
            ++asked;
            ostrel::IncludedFile file;
            file.path = std::string(name);
            const auto found = files.find(std::string(name));
            if (found == files.end()) {
                file.problem = "there is no such file beside the source";
            } else {
                file.text = found->second;
            }
            return file;
        };
    }

    std::map<std::string, std::string> files;
    int asked = 0;
};

std::string readWith(const std::string& source, std::map<std::string, std::string> files) {
    FilesBeside beside(std::move(files));
    return namesOrProblem(source, beside.reader());
}

} // namespace

TEST(CParserIncludes, IncludedFilesAreReadInTheirPlaces) {
    struct Case {
        std::string source;
        std::map<std::string, std::string> files;
        std::string names;
    };
    const std::string ports = "#ifdef WIDE\ntypedef enum {A, B, C} AnalogInputs;\n#else\n"
                              "typedef enum {A, B} AnalogInputs;\n#endif\n";
    const std::vector<Case> cases = {
        // A macro of the included file decides a conditional of the source.
        {"#include \"board.h\"\n" + ports, {{"board.h", "#define WIDE 1\n"}}, "A B C"},
        {"#include \"board.h\"\n" + ports, {{"board.h", "#define NARROW 1\n"}}, "A B"},
        {"#include \"board.h\"\n" + ports, {{"board.h", "#define WIDE\n#undef WIDE\n"}}, "A B"},
        // Only a compiled #include is read.
        {"#if 0\n#include \"board.h\"\n#endif\n" + ports, {{"board.h", "#define WIDE 1\n"}}, "A B"},
        // Nested, and a macro of the source decides a conditional of the included file.
        {"#define REV 2\n#include \"a.h\"\n" + ports,
         {{"a.h", "#include \"b.h\"\n"}, {"b.h", "#if REV > 1\n#define WIDE\n#endif\n"}},
         "A B C"},
        // Port enumerations and their enumerators in the included file.
        {"#include \"ports.h\"\ntypedef enum { LED } DigitalOutputs;\n",
         {{"ports.h", "typedef enum { SW } DigitalInputs;\n"}},
         "SW LED"},
        {"typedef enum {\n#define X(name) name,\n#include \"analog.def\"\n#undef X\n  LAST\n} AnalogInputs;\n",
         {{"analog.def", "VIN,\nIIN,\n"}},
         "VIN IIN LAST"},
        // A guarded header read twice, and one with #pragma once, declare their ports once.
        {"#include \"ports.h\"\n#include \"ports.h\"\n",
         {{"ports.h", "#ifndef PORTS_H\n#define PORTS_H\ntypedef enum { SW } DigitalInputs;\n#endif\n"}},
         "SW"},
        {"#include \"ports.h\"\n#include \"ports.h\"\n",
         {{"ports.h", "#pragma once\ntypedef enum { SW } DigitalInputs;\n"}},
         "SW"},
        {"#import \"ports.h\"\n#import \"ports.h\"\n", {{"ports.h", "typedef enum { SW } DigitalInputs;\n"}}, "SW"},
        // Headers that include each other behind their guards.
        {"#include \"a.h\"\n" + ports,
         {{"a.h", "#ifndef A_H\n#define A_H\n#include \"b.h\"\n#endif\n"},
          {"b.h", "#ifndef B_H\n#define B_H\n#include \"a.h\"\n#define WIDE\n#endif\n"}},
         "A B C"},
        // An included file's port enumeration starts where the source's comment is not.
        {"#include \"a.h\" /* c */ \n" + enumeration("B"), {{"a.h", enumeration("A")}}, "A B"},
        // An included file without a line end at its end.
        {"#include \"a.h\"\n" + enumeration("B"), {{"a.h", "typedef enum { A } DigitalInputs;"}}, "A B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWith(c.source, c.files), c.names) << c.source;
    }
}

// What cannot be read in an included file is the problem, naming the file and its line; a file that cannot be read is
// the problem where the reading depends on it.
TEST(CParserIncludes, WhatCannotBeReadNamesTheFileAndItsLine) {
    struct Case {
        std::string source;
        std::map<std::string, std::string> files;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"#include \"board.h\"\n",
         {{"board.h", "\n#error no board chosen\n"}},
         "board.h, line 2: #error no board chosen"},
        {"#include \"board.h\"\n",
         {{"board.h", "#if 1 / 0\n#endif\n"}},
         "board.h, line 1: cannot evaluate #if: division by zero"},
        // A conditional begins and ends in one file.
        {"#if 1\n#include \"board.h\"\n", {{"board.h", "#endif\n"}}, "board.h, line 1: #endif without #if"},
        {"#include \"board.h\"\n#endif\n", {{"board.h", "#ifdef X\n"}}, "board.h, line 1: #ifdef without #endif"},
        {"#include \"board.h\"\n", {{"board.h", "/* open\n"}}, "board.h, line 1: comment never closed"},
        {"#include \"a.h\"\n",
         {{"a.h", "#include \"b.h\"\n"}, {"b.h", "\n\n#line\n"}},
         "b.h, line 3: #line needs a "
         "line number"},
        // Not found: a condition behind it that depends on a name no macro stands for.
        {"#include \"board.h\"\n#ifdef WIDE\n" + enumeration("A") + "#endif\n",
         {},
         "Line 2: #ifdef depends on WIDE, which #include \"board.h\" (line 1) may define; it is not read: there is no "
         "such file beside the source"},
        {"#include \"a.h\"\n#if WIDE\n#endif\n",
         {{"a.h", "#include \"missing.h\"\n"}},
         "Line 2: #if depends on WIDE, which #include \"missing.h\" (a.h, line 1) may define; it is not read: there is "
         "no such file beside the source"},
        {"typedef enum {\n#include \"list.def\"\n} AnalogInputs;\n",
         {},
         "Line 2: AnalogInputs takes enumerators from #include \"list.def\", which is not read: there is no such file "
         "beside the source"},
        {"#include \"ports.h\"\n",
         {},
         "Line 1: #include \"ports.h\" is not read (there is no such file beside the source), and no port enumeration "
         "is found without it"},
        // A header that includes itself without a guard nests too deep.
        {"#include \"self.h\"\n#ifdef X\n#endif\n",
         {{"self.h", "#include \"self.h\"\n"}},
         "Line 2: #ifdef depends on X, which #include \"self.h\" (self.h, line 1) may define; it is not read: included "
         "files nest deeper than 16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWith(c.source, c.files), c.problem) << c.source;
    }
}

// Every include counts against the bounds, read or not: a source naming many files looks for a bounded number of
// them, and what it includes in all is bounded too.
TEST(CParserIncludes, IncludesAreBounded) {
    std::string manyMissing;
    for (int i = 0; i < 100000; ++i) {
        manyMissing += "#include \"missing" + std::to_string(i) + ".h\"\n";
    }
    FilesBeside nothing({});
    const std::string problem = namesOrProblem(manyMissing + enumeration("A"), nothing.reader());
    EXPECT_EQ(problem, "A");
    EXPECT_LE(nothing.asked, static_cast<int>(ostrel::kMaxIncludeReading / ostrel::kLeastIncludeCost));
    EXPECT_GT(nothing.asked, 0);

    // One empty file included many times counts at least the least cost each time.
    FilesBeside empty(std::map<std::string, std::string>{{"empty.h", ""}});
    std::string manyEmpty;
    for (int i = 0; i < 5000; ++i) {
        manyEmpty += "#include \"empty.h\"\n";
    }
    EXPECT_EQ(namesOrProblem(manyEmpty + "#ifdef X\n#endif\n", empty.reader()),
              "Line 5001: #ifdef depends on X, which #include \"empty.h\" (line 1025) may define; it is not read: the "
              "included files hold more than 16 MB in all, each counted as at least 16 KB");
    EXPECT_EQ(empty.asked, 1); // asked once, remembered after

    // Large files add up to the bound.
    const std::string large(std::size_t{3} << 20, '\n');
    EXPECT_EQ(
        readWith("#include \"a.h\"\n#include \"b.h\"\n#include \"c.h\"\n#include \"d.h\"\n#include \"e.h\"\n"
                 "#include \"f.h\"\n#if X\n#endif\n",
                 {{"a.h", large}, {"b.h", large}, {"c.h", large}, {"d.h", large}, {"e.h", large}, {"f.h", large}}),
        "Line 7: #if depends on X, which #include \"f.h\" (line 6) may define; it is not read: the included files "
        "hold more than 16 MB in all, each counted as at least 16 KB");
}
