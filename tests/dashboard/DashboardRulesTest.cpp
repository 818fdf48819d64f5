/*
 * Pins down the arithmetic behind the dashboard's controls: clamping a value, drawing it as a bar
 * or knob, turning a knob position back into a value, deciding on or off, and reading typed text.
 * The functions are called directly with plain values, mostly from tables, and no state passes
 * between tests. Much of the weight is on awkward input such as NaN, infinities, and empty or
 * reversed ranges.
 */
#include "dashboard/DashboardRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(DashboardRules, ClampTestsTheLowerBoundFirst) {
    struct Case {
        double value, min, max, expected;
    };
    for (const Case& c : std::vector<Case>{
             {0.5, 0, 1, 0.5},
             {-1, 0, 1, 0},
             {2, 0, 1, 1},
             {0, 0, 1, 0},
             {1, 0, 1, 1},
             // min > max: at or below min gives min, everything else max.
             {5, 10, 0, 10},
             {10, 10, 0, 10},
             {11, 10, 0, 0},
             // An empty range holds min whatever is set.
             {-3, 5, 5, 5},
             {7, 5, 5, 5},
         }) {
        SCOPED_TRACE(testing::Message() << c.value << " in [" << c.min << ", " << c.max << "]");
        EXPECT_EQ(dashboard::clampToRange(c.value, c.min, c.max), c.expected);
    }
    // NaN compares false with both bounds, so neither test catches it and it comes back unchanged.
    EXPECT_TRUE(std::isnan(dashboard::clampToRange(kNaN, 0, 1)));
}

TEST(DashboardRules, BarFillAndKnobFollowTheRangeAndStayFiniteForAnyValue) {
    struct Case {
        // The fill is on a scale of 30 and the knob on a scale of 1, so each row has fill = 30 *
        // knob: 3 in [2, 4] is (3 - 2) / (4 - 2) = 0.5 of the way, a fill of 15.
        double value, min, max, fill, knob;
    };
    for (const Case& c : std::vector<Case>{
             {0.5, 0, 1, 15, 0.5},
             {0.25, 0, 1, 7.5, 0.25},
             {-1, 0, 1, 0, 0},
             {0, 0, 1, 0, 0},
             {1, 0, 1, 30, 1},
             {2, 0, 1, 30, 1},
             {3, 2, 4, 15, 0.5},
             // An empty range: empty at or below min, full above.
             {5, 5, 5, 0, 0},
             {6, 5, 5, 30, 1},
             // max < min: between them neither test holds and the range is not proper.
             {5, 10, 0, 0, 0},
             {11, 10, 0, 30, 1},
             // Values and bounds that are not numbers.
             {kNaN, 0, 1, 0, 0},
             {kInf, 0, 1, 30, 1},
             {-kInf, 0, 1, 0, 0},
             {0, -kInf, kInf, 0, 0},
         }) {
        SCOPED_TRACE(testing::Message() << c.value << " in [" << c.min << ", " << c.max << "]");
        EXPECT_DOUBLE_EQ(dashboard::barFillUnits(c.value, c.min, c.max), c.fill);
        EXPECT_DOUBLE_EQ(dashboard::knobFraction(c.value, c.min, c.max), c.knob);
    }
}

TEST(DashboardRules, PixelsTruncateTowardZeroAndNeverOverflow) {
    EXPECT_EQ(dashboard::toPixels(13.5 * 7), 94);
    EXPECT_EQ(dashboard::toPixels(-2.7), -2);
    EXPECT_EQ(dashboard::toPixels(kNaN), 0);
    EXPECT_EQ(dashboard::toPixels(kInf), 0);
    // Converting a double beyond the range of int is undefined in C++, so a huge finite value must
    // be bounded before the cast; the test asks only that the sign survives.
    EXPECT_GT(dashboard::toPixels(1e300), 0);
}

TEST(DashboardRules, KnobPositionMapsCentreTravelOntoTheRange) {
    // mPx 10: the knob's centre runs from 15 px (min) to 285 px (max).
    struct Case {
        int x;
        double expected;
    };
    // The value is min + (x - 15) / 270 * (max - min), so 150 px gives 135 / 270 * 10 = 5.
    // Positions off the travel are extrapolated, not clamped: 0 px gives about -0.56 and 400 px
    // about 14.26.
    for (const Case& c :
         std::vector<Case>{{15, 0.0}, {150, 5.0}, {285, 10.0}, {0, -10.0 * 15 / 270}, {400, 10.0 * 385 / 270}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(dashboard::knobValueAt(c.x, 10.0, 0.0, 10.0), c.expected, 1e-12);
    }
}

TEST(DashboardRules, OnFromOneHalfInclusiveAndNaNIsOff) {
    EXPECT_TRUE(dashboard::showsOn(0.5));
    EXPECT_TRUE(dashboard::showsOn(kInf));
    EXPECT_FALSE(dashboard::showsOn(0.4999));
    EXPECT_FALSE(dashboard::showsOn(-kInf));
    // A comparison with NaN is false, so a test written as value >= 0.5 gives off, while the
    // negation of value < 0.5 would give on.
    EXPECT_FALSE(dashboard::showsOn(kNaN));
}

TEST(DashboardRules, TypedActuatorValuesMustBeWhollyFiniteNumbers) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    // Only the exact unit passed in may follow the number, with or without a space, so mV is
    // refused where V is accepted. 1e999 is refused because it overflows a double.
    for (const Case& c : std::vector<Case>{
             {"1.5", 1.5},
             {"  -2e3 V", -2000.0}, // the signal's own unit after the number
             {"+0.25V ", 0.25},
             {"2,5", std::nullopt},
             {"2.5x", std::nullopt},
             {"2.5 mV", std::nullopt},
             {"V", std::nullopt},
             {"nan", std::nullopt},
             {"NaN", std::nullopt},
             {"-nan(0x1)", std::nullopt},
             {"inf", std::nullopt},
             {"-Infinity", std::nullopt},
             {"1e999", std::nullopt},
             {"volts", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.text);
        const ostrel::number_text::TypedNumber typed = dashboard::typedActuatorValue(c.text, "V");
        EXPECT_EQ(typed.value, c.expected);
        // A result carries either a value or a problem text, never both and never neither.
        EXPECT_EQ(typed.problem.empty(), c.expected.has_value());
    }
    // With no unit given, the problem must be the very text the shared number reader gives for the
    // same input.
    EXPECT_EQ(dashboard::typedActuatorValue("2,5", "").problem, ostrel::number_text::readTypedNumber("2,5").problem);
}

} // namespace
