/*
 * Checks the text shown for a measured value, which arrives as a string, and the lookup of a wave
 * colour's index by name. Input that yields no finite number gives an empty text, and an unknown
 * colour name gives index 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "waveviewer/LaneTexts.h"

TEST(MeasurementText, LinesNumbersUpAfterTheNameWithFourDecimals) {
    const struct {
        const char* valueText;
        const char* shown;
    } cases[] = {
        {"1230.1", "y0:   1230.1000"},
        {"-0.25", "y0:  -0.2500"},
        {"2", "y0:   2.0000"},
        {"12abc", "y0:   12.0000"},  // what follows the number is ignored
        {"  \t7.5", "y0:   7.5000"}, // leading blanks are skipped
        {"1e3", "y0:   1000.0000"},
        {"1e20", "y0:   100000000000000000000.0000"}, // never in exponent form
        {"-0", "y0:   -0.0000"},                      // negative zero is not below 0
        {"0.00004", "y0:   0.0000"},
        {"-0.00006", "y0:  -0.0001"},
        {"x1", ""},
        {"", ""},
        {"nan", ""},
        {"inf", ""},
        {"1e999", ""}, // out of range for a double
        {"-", ""},
    };
    // A value below 0 gets two blanks after the colon and others three, so the digits line up.
    // Rounding to four decimals turns -0.00006 into -0.0001.
    for (const auto& c : cases) {
        EXPECT_EQ(wave_viewer::measurementText("y0", c.valueText), c.shown) << '"' << c.valueText << '"';
    }
    EXPECT_EQ(wave_viewer::measurementText("Δy", "-3.5"), "Δy:  -3.5000");
}

TEST(WaveColors, SevenThemeColoursAndTheFirstForAnyOtherName) {
    const auto& names = wave_viewer::waveColorNames();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names.front(), "wave_studio_red");
    EXPECT_EQ(names.back(), "wave_studio_white");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(wave_viewer::waveColorIndex(names[i]), i);
    }
    // Pins a place in the middle of the list, which the loop above would not notice changing.
    EXPECT_EQ(wave_viewer::waveColorIndex("wave_studio_purple"), 4u);
    // Names must match exactly, including case and trailing blanks. The fallback is also red's own
    // index, so the result does not tell an unknown name from red.
    for (const char* other : {"", "text", "wave_studio_groove", "WAVE_STUDIO_BLUE", "wave_studio_blue "}) {
        EXPECT_EQ(wave_viewer::waveColorIndex(other), 0u) << other;
    }
}
