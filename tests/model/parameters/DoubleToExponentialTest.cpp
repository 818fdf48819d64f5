/*
 * Pins the text doubleToExponential gives for a number, with exponents in steps of three, and
 * shows that a decimal comma in the locale does not reach it.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "model/parameters/DoubleToExponential.h"

// The exponent is chosen before rounding, so 999.999 gives "1000.00" and not "1.0e3". Negative
// numbers get no exponent.
TEST(DoubleToExponential, EngineeringNotationTable) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {1500, "1.50e3"},
        {2000, "2.0e3"},
        {0.5, "0.50"},
        {0.1, "0.10"},
        {0.09999, "99.99e-3"},
        {0.001, "1.0e-3"},
        {1.0 / 3000, "333.33e-6"},
        {4.7e-8, "47.0e-9"},
        {2.5e-12, "2.50e-12"},
        {1e12, "1.0e12"},
        {1e15, "1000.0e12"},
        {2.2e9, "2.20e9"},
        {999.999, "1000.00"},
        {999999.9999999, "1000.0e3"},
        {0, "0.0"},
        {1e-13, "0.0"},
        {-2, "-2.0"},
        {-0.5, "-0.50"},
        {-1e6, "-1000000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(doubleToExponential(c.x), c.text) << "for " << c.x;
    }
}

TEST(DoubleToExponential, IgnoresTheProcessLocale) {
    // The user interface may switch the C locale to one with a decimal comma.
    const char* chosen = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(doubleToExponential(0.5), "0.50");
    EXPECT_EQ(doubleToExponential(1500), "1.50e3");
    // A null result means the locale is not installed and nothing was switched.
    if (chosen != nullptr) {
        std::setlocale(LC_NUMERIC, "C");
    }
}
