/*
 * Feeds single path segment names to the validity check, first those with a special meaning in a
 * path, then control characters and malformed UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PathSegmentName.h"

TEST(PathSegmentName, AcceptsOrdinaryNamesAndRefusesWhatWouldNameAnotherPlace) {
    // Only the exact names "." and ".." are special, so "..." and "x..y" pass.
    for (const char* name : {"main", "demo.old", "a b", ".hidden", "...", "x..y", "ü-名前", "-"}) {
        EXPECT_TRUE(isValidPathSegmentName(name)) << name;
    }
    // The explicit length 5 keeps the zero byte inside the string; built from the bare literal it
    // would end at "nul", an ordinary name.
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("/"), std::string("../x"),
          std::string("trailing/"), std::string("a\\b"), std::string("nul\0x", 5), std::string(1, '\0')}) {
        EXPECT_FALSE(isValidPathSegmentName(name)) << testing::PrintToString(name);
    }
}

TEST(PathSegmentName, RefusesNamesThatAreNotPlainText) {
    for (const char* name : {"a\nb", "tab\there", "cr\r", "\x1b[31m", "del\x7f", "nel\xC2\x85", "\xC2\x9F"}) {
        EXPECT_FALSE(isValidPathSegmentName(name)) << testing::PrintToString(name) << " holds a control character";
    }
    // Besides broken sequences these include overlong forms of the slash (C0 AF, E0 80 AF), a
    // surrogate, a value above U+10FFFF and noncharacters such as U+FFFF.
    for (const char* name :
         {"\xFF", "latin\xE9", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "cut\xE2\x82",
          "\x80lead", "\xF8\x88\x80\x80\x80", "\xEF\xBF\xBF", "\xEF\xB7\x90", "\xF4\x8F\xBF\xBE"}) {
        EXPECT_FALSE(isValidPathSegmentName(name)) << testing::PrintToString(name) << " is not valid UTF-8";
    }
    // Everything printable stays allowed, at the edges of each encoded length too.
    for (const char* name : {"nbsp\xC2\xA0", "~", "\xDF\xBF", "\xE0\xA0\x80", "\xEF\xBF\xBD", "\xF0\x90\x80\x80",
                             "\xF4\x8F\xBF\xBD", "smile \xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(isValidPathSegmentName(name)) << testing::PrintToString(name);
    }
}
