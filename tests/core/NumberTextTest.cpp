/*
 * Runs tables of numbers through the formatting and reading functions while a decimal-comma locale
 * object lives, so the expected points show that the locale has no say.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/NumberText.h"
#include "support/DecimalCommaLocale.h"

namespace {

using namespace ostrel::number_text;

// Where the user's locale writes a decimal comma, the C library would write "2,5" and read "2.5" as 2.
TEST(NumberText, ReadsAndWritesAPointInALocaleWithADecimalComma) {
    ostrel_test::DecimalCommaLocale german;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        // Counts decimals for the fixed text but significant digits for the general one: 1234567.0
        // with 6 gives "1234567.000000" against "1.23457e+06".
        int digits;
        std::string fixedText, generalText;
    } written[] = {
        {2.5, 6, "2.500000", "2.5"},
        {-0.004, 3, "-0.004", "-0.004"},
        {1234567.0, 6, "1234567.000000", "1.23457e+06"},
        {2.5000076295109483, 17, "2.50000762951094835", "2.5000076295109483"},
        {1e21, 0, "1000000000000000000000", "1e+21"},
        {inf, 6, "inf", "inf"},
        {-inf, 2, "-inf", "-inf"},
    };
    for (const auto& c : written) {
        EXPECT_EQ(fixed(c.x, c.digits), c.fixedText) << c.x;
        EXPECT_EQ(general(c.x, c.digits), c.generalText) << c.x;
    }
    // The largest double has 309 digits before the point; a minus sign in front and the point with
    // six decimals behind make 317 characters, all of which must come through uncut.
    EXPECT_EQ(fixed(-std::numeric_limits<double>::max(), 6).size(), 1 + 309 + 7u);

    const struct {
        std::string text;
        std::optional<double> read;
    } read[] = {
        {"2.5000076295109483", 2.5000076295109483},
        {"  1.5 s", 1.5},
        {"0.05", 0.05},
        {"4e-3", 4e-3},
        {"1,5", 1.0}, // a comma ends the number
        {"abc", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : read) {
        EXPECT_EQ(toDouble(c.text), c.read) << c.text;
    }
    // The end pointer points into this string, so the string must stay alive and unchanged while
    // the pointer is read.
    const std::string text = "0.25V";
    char* end = nullptr;
    EXPECT_EQ(cStrtod(text.c_str(), &end), 0.25);
    EXPECT_STREQ(end, "V");
}

} // namespace
