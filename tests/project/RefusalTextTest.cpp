/*
 * Runs quotedName over a table of names and expects double quotes around them, control bytes
 * turned into \x and two uppercase hex digits (0x7f gives \x7F), and other bytes left as they are.
 */
#include "project/RefusalText.h"

#include <gtest/gtest.h>

#include <string>

TEST(RefusalTextTest, QuotedNamesShowControlCharactersAsEscapes) {
    const struct {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"main", "\"main\""},
        {"", "\"\""},
        {"../outside", "\"../outside\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {"line\nbreak\x7f", "\"line\\x0Abreak\\x7F\""},
        {"gr\xc3\xbc\xc3\x9f", "\"gr\xc3\xbc\xc3\x9f\""}, // UTF-8 stays as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedName(c.name), c.quoted) << c.quoted;
        EXPECT_EQ(quotedName(c.name).find('\0'), std::string::npos);
    }
}
