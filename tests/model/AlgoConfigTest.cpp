/*
 * Checks how getDoubleConfig turns a text attribute into a double, first over a table of inputs
 * and then under another numeric locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <unordered_map>

#include "model/AlgoConfig.h"

using ostrel_algo::getDoubleConfig;

TEST(GetDoubleConfig, ReadsTheLeadingNumberOrGivesTheDefault) {
    struct Case {
        std::string text;
        double expected;
    };
    // No row spells -7.0, so a row expecting it proves the fallback to the default. "1e999"
    // overflows and "1e-999" underflows, and both count as unreadable; "1,5" gives 1.0 because
    // reading stops at the comma.
    const std::vector<Case> cases = {
        {"  3.5e2", 350.0}, {"12abc", 12.0}, {"2.5V", 2.5}, {"-4", -4.0},    {"+.5", 0.5},     {"0x10", 16.0},
        {"0x1p-2", 0.25},   {"abc", -7.0},   {"", -7.0},    {"1e999", -7.0}, {"-1e999", -7.0}, {"1e-999", -7.0},
        {" ", -7.0},        {".", -7.0},     {"e5", -7.0},  {"20", 20.0},    {"1,5", 1.0},
    };
    for (const Case& c : cases) {
        const std::unordered_map<std::string, std::string> attributes = {{"length", c.text}};
        EXPECT_EQ(getDoubleConfig(attributes, "length", -7.0), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(getDoubleConfig({}, "length", 1.0), 1.0);
    // Keys match by case: "Length" does not answer for "length", so the default 1.0 comes back and
    // not 5.
    EXPECT_EQ(getDoubleConfig({{"Length", "5"}}, "length", 1.0), 1.0);
    EXPECT_TRUE(std::isinf(getDoubleConfig({{"k", "inf"}}, "k", 0.0)));
    EXPECT_TRUE(std::isnan(getDoubleConfig({{"k", "nan"}}, "k", 0.0)));
}

TEST(GetDoubleConfig, IgnoresTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A locale with a decimal comma, when the machine has one; the C locale otherwise (the check still holds).
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            break;
        }
    }
    EXPECT_EQ(getDoubleConfig({{"k", "2.5"}}, "k", 0.0), 2.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}
