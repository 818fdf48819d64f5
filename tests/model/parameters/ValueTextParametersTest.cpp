/*
 * Feeds tables of text to two text-backed parameters and compares the check result, the numbers
 * kept and the text shown afterwards. Both table tests first store a known good value, which tells
 * apart a parameter that keeps its old value on bad text from one that falls back to a default.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/parameters/text/Range.h"
#include "model/parameters/text/TimeSpan.h"

TEST(TimeSpan, AcceptsAnyNumber) {
    const struct {
        const char* text;
        bool ok;
        double value;
        const char* shown;
    } cases[] = {
        {"1.0", true, 1.0, "1.0"}, {"0.5", true, 0.5, "0.50"}, {"-3", true, -3, "-3.0"},
        {"2ms", true, 2, "2.0"},   {"abc", false, 7, "7.0"},   {"", false, 7, "7.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ostrel::TimeSpan span{ProjectSpec{}};
        EXPECT_EQ(span.getDouble(), 0.0);
        // Rejected text has to leave this 7 in place, which is why the failing rows expect 7 and
        // "7.0".
        span.setAndCheck("7");
        EXPECT_EQ(span.setAndCheck(c.text), (ParameterCheckResult{c.ok ? "" : "Format error", c.ok}));
        EXPECT_EQ(span.getDouble(), c.value);
        EXPECT_EQ(span.getString(), c.shown);
    }
}

TEST(Range, TextTable) {
    const struct {
        const char* text;
        bool ok;
        double min;
        double max;
        const char* shown;
    } cases[] = {
        {"-5/5", true, -5, 5, "-5.0/5.0"}, {"0/1000", true, 0, 1000, "0.0/1.0e3"}, {"1/2/3", true, 1, 2, "1.0/2.0"},
        {"5/5", false, 0, 1, "0.0/1.0"},   {"10/0", false, 0, 1, "0.0/1.0"},       {"1-2", false, 0, 1, "0.0/1.0"},
        {"a/b", false, 0, 1, "0.0/1.0"},   {"1/", false, 0, 1, "0.0/1.0"},         {"", false, 0, 1, "0.0/1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ostrel::Range range{ProjectSpec{}};
        // Unlike a time span, a range drops its old limits on bad text: failing rows expect 0/1,
        // not -9/9. Equal or reversed limits such as 5/5 and 10/0 count as bad, while a third
        // part, as in 1/2/3, is ignored.
        range.setAndCheck("-9/9");
        EXPECT_EQ(range.setAndCheck(c.text), (ParameterCheckResult{c.ok ? "" : "Invalid range format", c.ok}));
        EXPECT_EQ(range.getDoubleMin(), c.min);
        EXPECT_EQ(range.getDouble(), c.min);
        EXPECT_EQ(range.getDoubleMax(), c.max);
        EXPECT_EQ(range.getString(), c.shown);
    }
}

TEST(Range, NewRangeIsZeroToZero) {
    const ostrel::Range range{ProjectSpec{}};
    EXPECT_EQ(range.getString(), "0.0/0.0");
    EXPECT_TRUE(range.getOptions().empty());
}
