#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "PortParserReference.h"
#include "model/sources/SourceScanning.h"

using ostrel::source_scan::stripComments;

TEST(SourceScanning, CommentRemoval) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/*x*/b", "ab"},
        {"a // c\nb", "a \nb"},
        {"a // c\rb", "a \rb"},
        {"a // to the end", "a "},
        {"x /* a // */ y\n z */ w", "x  w"}, // the line comment eats the first closer
        {"/*/ x */y", "y"},
        {"/* never closed", "/* never closed"},
        {"a /* b */ c /* d", "a  c /* d"},
        {"///", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(stripComments(text), expected) << text;
    }
}

TEST(SourceScanning, CommentRemovalAgreesWithRegularExpressions) {
    const std::vector<std::string> tokens = {"/", "*", "a", " ", "\n", "\r", "//", "/*", "*/"};
    std::mt19937 random(99);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 20);
        for (int i = 0; i < length; ++i) {
            text += tokens[random() % tokens.size()];
        }
        ASSERT_EQ(stripComments(text), ostrel_test::referenceStripComments(text)) << text;
    }
}

TEST(SourceScanning, Words) {
    const std::vector<std::string_view> expected = {"a1", "_b", "0x10", "c"};
    EXPECT_EQ(ostrel::source_scan::words(" a1,_b = 0x10\n\xc3\xa9"
                                         "c "),
              expected);
}
