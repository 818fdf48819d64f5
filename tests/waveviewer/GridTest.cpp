/*
 * Runs the grid functions over tables of ordinary and broken values. The value grid goes from a
 * step, through the lines at that step, to the text beside each line; the time grid goes from a
 * decade to the origin of the group shown, and times have a text form of their own. Many cases
 * hold NaN, infinities, zero or reversed ranges, for which the functions must still end and give a
 * usable result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/DecimalCommaLocale.h"
#include "waveviewer/Grid.h"

// The span per row is cut down to 1, 2 or 5 times a power of ten: 0.7 gives 0.5, and 10 over 600
// pixels is 2.5 for each of 4 rows, which gives 2. A row's share of exactly 0.5 still gives 0.2.
TEST(ValueGrid, StepIsOneTwoOrFiveTimesAPowerOfTen) {
    struct Case {
        double span, height;
        double step;
    };
    // mPx 10: 15 mPx are 150 pixels
    const Case cases[] = {
        {0.7, 150.0, 0.5},  // log10 0.7 = -0.155: e = -1, f = 0.845
        {0.7, 100.0, 0.5},  // a view lower than 15 mPx does not divide
        {0.1, 150.0, 0.1},  // e = -1, f = 0
        {0.0, 150.0, 1.0},  // no span counts as 1
        {0.0, 300.0, 0.2},  // ... divided by 2 rows: log10 0.5 = -0.301, f = 0.699
        {-3.0, 150.0, 2.0}, // the size of the span counts
        {10.0, 600.0, 2.0}, // 2.5 per row
        {1e-9, 150.0, 1e-9}, {1e300, 150.0, 1e300}, {std::nan(""), 150.0, 1.0},
    };
    for (const Case& c : cases) {
        // The tolerance grows with the step, so 1e-9 and 1e300 are judged equally strictly.
        EXPECT_NEAR(wave_viewer::valueGridStep(c.span, c.height, 10), c.step, c.step * 1e-12)
            << c.span << " in " << c.height;
    }
}

TEST(ValueGrid, LinesRunFromOneStepBelowToOneStepAbove) {
    // The multiple of 0.5 at or below 0.3 is 0, and one step lower is -0.5; at the top 1.2 is
    // passed by 1.5. Exact comparison works because multiples of 0.5 have no rounding error in
    // binary.
    EXPECT_EQ(wave_viewer::valueGridLines(0.3, 1.2, 0.5), (std::vector<double>{-0.5, 0.0, 0.5, 1.0, 1.5}));
    const std::vector<double> lines = wave_viewer::valueGridLines(-1.0, 1.0, 0.5);
    EXPECT_EQ(lines, (std::vector<double>{-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5}));
}

TEST(ValueGrid, LinesEndForAnyRangeAndStep) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double bottom, top, step;
        std::size_t most;
    };
    // Doubles near 1e17 lie 16 apart, so adding 1 gives the same number again. The last field is
    // an upper bound on the count of lines, and 0 there asks for none.
    const Case cases[] = {
        // far from 0 a small step no longer changes the value: the walk would never reach the top
        {"step below the resolution", 1e17, 1e17 + 64.0, 1.0, 2},
        {"step of 0", 0.0, 1.0, 0.0, 0},
        {"negative step", 0.0, 1.0, -0.1, 0},
        {"NaN step", 0.0, 1.0, nan, 0},
        {"infinite step", 0.0, 1.0, inf, 0},
        {"infinite range", -inf, inf, 1.0, 0},
        {"NaN range", nan, 1.0, 1.0, 0},
        {"huge range for the step", 0.0, 1e12, 1.0, wave_viewer::MAX_GRID_LINES},
        {"top below bottom", 5.0, 1.0, 1.0, 1},
    };
    for (const Case& c : cases) {
        const std::vector<double> lines = wave_viewer::valueGridLines(c.bottom, c.top, c.step);
        EXPECT_LE(lines.size(), c.most) << c.what;
    }
}

TEST(ValueGrid, LabelsShowTheValueRoundedToTheStepAndTheUnit) {
    struct Case {
        double value, step;
        const char* unit;
        const char* text;
    };
    // Three blanks precede a value without a sign and two a negative one, so the minus takes the
    // place of the third and the digits line up. Large values keep six significant digits.
    const Case cases[] = {
        {0.5, 0.5, "V", "   0.5V"},
        {-2.0, 1.0, "V", "  -2V"},
        {0.30000000000000004, 0.1, "A", "   0.3A"},
        {-1e-17, 0.1, "", "   0"}, // rounds to 0: no minus sign
        {1234567.0, 1.0, "", "   1.23457e+06"},
        {2e-5, 1e-5, "s", "   2e-05s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wave_viewer::valueLabelText(c.value, c.step, c.unit), c.text);
    }
    // The same labels where the user's locale writes a decimal comma.
    ostrel_test::DecimalCommaLocale german;
    // A formatter that follows the locale would write "0,5V" here.
    for (const Case& c : cases) {
        EXPECT_EQ(wave_viewer::valueLabelText(c.value, c.step, c.unit), c.text) << "in German";
    }
}

TEST(TimeGrid, DecadeAndOriginOfTheGroupShown) {
    // 100 mPx covering 3 ms at the current zoom: spacing 1 ms
    EXPECT_EQ(wave_viewer::timeGridDecade(3e-3, 1.0), 5);
    // The span is divided by the zoom, so 6 ms at 2 lands where 3 ms at 1 does. Results stay
    // within 0 to 10: a tiny span or NaN gives 0, and a huge one or a zoom of 0 gives 10.
    EXPECT_EQ(wave_viewer::timeGridDecade(6e-3, 2.0), 5);
    EXPECT_EQ(wave_viewer::timeGridDecade(1e-3, 1.0), 5);
    EXPECT_EQ(wave_viewer::timeGridDecade(1e-12, 1.0), 0);
    EXPECT_EQ(wave_viewer::timeGridDecade(1e9, 1.0), 10);
    EXPECT_EQ(wave_viewer::timeGridDecade(1.0, 0.0), 10);
    EXPECT_EQ(wave_viewer::timeGridDecade(std::nan(""), 1.0), 0);
    EXPECT_DOUBLE_EQ(wave_viewer::timeGridOrigin(0.01234, 5), 0.012);
    // The origin is rounded down, not towards 0: with 1 ms groups at decade 5, -12.6 ms goes to
    // -13 ms. Decade 10 has groups of 100 s.
    EXPECT_DOUBLE_EQ(wave_viewer::timeGridOrigin(-0.0126, 5), -0.013);
    EXPECT_DOUBLE_EQ(wave_viewer::timeGridOrigin(123.456, 10), 100.0);
}

TEST(TimeText, WritesSecondsMillisecondsMicrosecondsAndNanoseconds) {
    struct Case {
        double seconds;
        bool showPlus;
        const char* text;
    };
    // Units with a count of zero are left out, so 3723.000001 has no "ms" part. A value too small
    // for one nanosecond leaves just the plus, if asked for, while an exact 0 is "0s" without one.
    // 1e20 seconds would not fit a 64-bit integer.
    const Case cases[] = {
        {1.25, false, "1s250ms"},
        {-0.0015, false, "-1ms500us"},
        {5e-7, true, "+500ns"},
        {0.0, true, "0s"},
        {2.0, true, "+2s"},
        {0.3, false, "300ms"},
        {1e-10, true, "+"},
        {1e-10, false, ""},
        {-2e-8, false, "-20ns"},
        {3723.000001, false, "3723s1us"},
        {1e-8, true, "+10ns"},
        {-0.02, true, "-20ms"},
        {1e20, false, "100000000000000000000s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wave_viewer::timeToStr(c.seconds, c.showPlus), c.text) << c.seconds;
    }
    // never throws or overflows on what a broken recording may hold
    EXPECT_FALSE(wave_viewer::timeToStr(std::numeric_limits<double>::infinity(), false).empty());
    // The wording for such input is left open; the text just must not be empty.
    EXPECT_FALSE(wave_viewer::timeToStr(std::nan(""), true).empty());
}
