#include <gtest/gtest.h>

#include <string>

#include "core/PathSegmentName.h"

TEST(PathSegmentName, AcceptsOrdinaryNamesAndRefusesWhatWouldNameAnotherPlace) {
    for (const char* name : {"main", "demo.old", "a b", ".hidden", "...", "x..y", "ü-名前", "-"}) {
        EXPECT_TRUE(isValidPathSegmentName(name)) << name;
    }
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("/"), std::string("../x"),
          std::string("trailing/"), std::string("a\\b"), std::string("nul\0x", 5), std::string(1, '\0')}) {
        EXPECT_FALSE(isValidPathSegmentName(name)) << testing::PrintToString(name);
    }
}
