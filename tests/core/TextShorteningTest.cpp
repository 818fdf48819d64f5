#include <gtest/gtest.h>

#include <string>

#include "core/TextShortening.h"

namespace {

// Names are cut to a byte budget for display; a cut must never split a character, or the drawn name would end in a
// replacement sign.
TEST(TextShortening, CutsAtCharacterBoundaries) {
    struct Case {
        std::string text;
        std::size_t budget;
        std::string expected;
    };
    const std::string e = "\xC3\xA9";            // é, two bytes
    const std::string euro = "\xE2\x82\xAC";     // €, three bytes
    const std::string note = "\xF0\x9D\x84\x9E"; // 𝄞, four bytes
    const Case cases[] = {
        {"", 12, ""},
        {"exactly12byt", 12, "exactly12byt"},
        {"thirteen_byte", 12, "thirteen_byt..."},
        // A two-byte character straddling the budget is left out whole.
        {"abcdefghijk" + e, 12, "abcdefghijk..."},
        {"abcdefghij" + e + "x", 12, "abcdefghij" + e + "..."},
        {"abcdefghij" + e, 12, "abcdefghij" + e},
        {"abcdefghijkl" + e, 12, "abcdefghijkl..."},
        {"abcdefghij" + euro + "x", 12, "abcdefghij..."},
        {"abcdefghijk" + euro + "x", 12, "abcdefghijk..."},
        {"abcdefghi" + euro + "x", 12, "abcdefghi" + euro + "..."},
        {"abcdefghi" + note + "x", 12, "abcdefghi..."},
        {note + note + note + note + note + "x", 20, note + note + note + note + note + "..."},
        {note + note + note + note + note + note, 20, note + note + note + note + note + "..."},
        {e + e + e + e + e + e + e, 12, e + e + e + e + e + e + "..."},
        {e + e + e + e + e + e + e, 11, e + e + e + e + e + "..."},
        {note, 2, "..."},
        // Not UTF-8: a run of continuation bytes has no character to keep whole, so the budget is used as it is.
        {std::string(20, '\x80'), 12, std::string(12, '\x80') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.budget));
        const std::string shortened = shortenText(c.text, c.budget);
        EXPECT_EQ(shortened, c.expected);
        EXPECT_LE(utf8PrefixLength(c.text, c.budget), c.budget);
    }
    EXPECT_EQ(shortenText("abcdef", 3, ""), "abc");
}

} // namespace
