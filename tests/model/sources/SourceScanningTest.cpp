#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/SourceScanning.h"

using ostrel::source_scan::blankComments;
using ostrel::source_scan::Quotes;

TEST(SourceScanning, CommentsBecomeBlanks) {
    struct Case {
        std::string text;
        std::string verilog; // with double-quoted literals only
        std::string c;       // with character literals and spliced lines too
    };
    const std::vector<Case> cases = {
        // A comment parts the words around it as a blank does.
        {"a/*x*/b", "a b", "a b"},
        {"a // c\nb", "a  \nb", "a  \nb"},
        {"a // c\rb", "a  \rb", "a  \rb"},
        {"a // to the end", "a  ", "a  "},
        // The line breaks a comment spans stay, so that the lines behind it keep their numbers.
        {"a/*1\n2\r\n3*/b\nc", "a \n\r\nb\nc", "a \n\r\nb\nc"},
        // A double slash inside a block comment is part of it: a licence header's URL keeps its comment's end.
        {"x /* see http://a.b/c */ y\n z */ w", "x   y\n z */ w", "x   y\n z */ w"},
        {"/* http://a */ keep /* b */", "  keep  ", "  keep  "},
        // A slash-star inside a line comment opens nothing.
        {"a // b /* c\nd */ e", "a  \nd */ e", "a  \nd */ e"},
        {"/*/ x */y", " y", " y"},
        {"/* never closed", "/* never closed", "/* never closed"},
        {"a /* b */ c /* d", "a   c /* d", "a   c /* d"},
        {"/* never closed // x\ny", "/* never closed  \ny", "/* never closed  \ny"},
        {"///", " ", " "},
        {"", "", ""},
        // Literals keep their comment markers, escaped quotes included; one cut short ends at its line break.
        {"s = \"http://a\"; // c", "s = \"http://a\";  ", "s = \"http://a\";  "},
        {"s = \"/*\" b /* c */ d", "s = \"/*\" b   d", "s = \"/*\" b   d"},
        {"s = \"x\\\"//y\" // z", "s = \"x\\\"//y\"  ", "s = \"x\\\"//y\"  "},
        {"s = \"a\\\\\" // z", "s = \"a\\\\\"  ", "s = \"a\\\\\"  "},
        {"s = \"open // x\ny // z", "s = \"open // x\ny  ", "s = \"open // x\ny  "},
        {"s = \"two\\\nlines // x\" // z", "s = \"two\\\nlines // x\"  ", "s = \"two\\\nlines // x\"  "},
        {"/* \" */ a // \"", "  a  ", "  a  "},
        // An apostrophe opens a literal in C only: in Verilog it starts a number's base.
        {"8'h0F // '", "8'h0F  ", "8'h0F // '"},
        {"q = '\"'; // \"", "q = '\"'; // \"", "q = '\"';  "},
        {"q = '/'; /* c */", "q = '/';  ", "q = '/';  "},
        // A backslash at a line comment's end joins the next line to it in C.
        {"// a \\\nb\nc", " \nb\nc", " \n\nc"},
        {"// a \\\r\nb\nc", " \r\nb\nc", " \r\n\nc"},
        {"// a \\\\\nb", " \nb", " \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blankComments(c.text, Quotes::Double), c.verilog) << c.text;
        EXPECT_EQ(blankComments(c.text, Quotes::DoubleAndSingle), c.c) << c.text;
    }
}

TEST(SourceScanning, CommentBlankingAgreesWithRegularExpressions) {
    const std::vector<std::string> tokens = {"/",  "*",  "a", " ",  "\n",   "\r",   "//", "/*",
                                             "*/", "\"", "'", "\\", "\\\n", "\r\n", "x"};
    std::mt19937 random(99);
    for (const Quotes quotes : {Quotes::Double, Quotes::DoubleAndSingle}) {
        for (int round = 0; round < 5000; ++round) {
            std::string text;
            const int length = static_cast<int>(random() % 20);
            for (int i = 0; i < length; ++i) {
                text += tokens[random() % tokens.size()];
            }
            ASSERT_EQ(blankComments(text, quotes), ostrel_test::referenceBlankComments(text, quotes)) << text;
        }
    }
}

TEST(SourceScanning, LiteralContentsBecomeBlanks) {
    struct Case {
        std::string text;
        std::string verilog;
        std::string c;
    };
    const std::vector<Case> cases = {
        {"a \"module m(input x);\" b", "a \"                  \" b", "a \"                  \" b"},
        {"s = \"x\\\"y\" t", "s = \"    \" t", "s = \"    \" t"},
        // Cut short by its line break, which stays; a backslash carries it over the break.
        {"\"open\nmodule", "\"    \nmodule", "\"    \nmodule"},
        {"\"two\\\nlines\" x", "\"    \n     \" x", "\"    \n     \" x"},
        {"\"\"", "\"\"", "\"\""},
        {"end \"", "end \"", "end \""},
        // Character literals are C's; in Verilog the apostrophe belongs to a number.
        {"c = '}'", "c = '}'", "c = ' '"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ostrel::source_scan::blankLiteralContents(c.text, Quotes::Double), c.verilog) << c.text;
        EXPECT_EQ(ostrel::source_scan::blankLiteralContents(c.text, Quotes::DoubleAndSingle), c.c) << c.text;
    }
}

TEST(SourceScanning, LiteralBlankingAgreesWithRegularExpressions) {
    const std::vector<std::string> tokens = {"/",  "*",  "a",  " ", "\n", "\r",   "//",
                                             "/*", "*/", "\"", "'", "\\", "\\\n", "\r\n"};
    std::mt19937 random(7);
    for (const Quotes quotes : {Quotes::Double, Quotes::DoubleAndSingle}) {
        for (int round = 0; round < 5000; ++round) {
            std::string text;
            const int length = static_cast<int>(random() % 20);
            for (int i = 0; i < length; ++i) {
                text += tokens[random() % tokens.size()];
            }
            const std::string blanked = blankComments(text, quotes);
            ASSERT_EQ(ostrel::source_scan::blankLiteralContents(blanked, quotes),
                      ostrel_test::referenceBlankLiteralContents(blanked, quotes))
                << text;
        }
    }
}

TEST(SourceScanning, Words) {
    const std::vector<std::string_view> expected = {"a1", "_b", "0x10", "c"};
    EXPECT_EQ(ostrel::source_scan::words(" a1,_b = 0x10\n\xc3\xa9"
                                         "c "),
              expected);
}

TEST(SourceScanning, ListsSplitAtTheirOuterCommas) {
    using ostrel::source_scan::Backslash;
    struct Case {
        std::string text;
        Backslash backslash;
        std::vector<std::string_view> pieces;
    };
    const std::vector<Case> cases = {
        {"a, b", Backslash::Plain, {"a", " b"}},
        {"", Backslash::Plain, {""}},
        {"a,,b,", Backslash::Plain, {"a", "", "b", ""}}, // empty pieces are kept
        {"f(a,b),[1,2],{c,d}", Backslash::Plain, {"f(a,b)", "[1,2]", "{c,d}"}},
        {"(a],b", Backslash::Plain, {"(a]", "b"}}, // one nesting for every kind of bracket
        {"a),b,c", Backslash::Plain, {"a),b,c"}},  // a closer in excess hides the commas behind it
        {"\\a,b c,d", Backslash::Plain, {"\\a", "b c", "d"}},
        {"\\a,b c,d", Backslash::EscapesName, {"\\a,b c", "d"}}, // an escaped name runs to white space
        {"\\a(b c,d", Backslash::EscapesName, {"\\a(b c", "d"}},
        {"x,\\a,", Backslash::EscapesName, {"x", "\\a,"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ostrel::source_scan::splitAtOuterCommas(c.text, c.backslash), c.pieces);
    }
}
