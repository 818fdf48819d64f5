/*
 * Checks how a log derives its timing and how its number columns share storage. Duration is the
 * last minus the first sample time of the first signal, and the sample period is that span divided
 * by the number of intervals.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/resources/Log.h"

TEST(Log, TimingComesFromTheFirstSignal) {
    struct Case {
        std::vector<LogSignal> signals;
        double duration;
        double samplePeriod;
    };
    // Times 1, 1.5, 2 and 3 span 2.0 over three intervals, so the period is an average of 2/3
    // despite the uneven spacing. Without two samples there is no interval, and both results are
    // 0.
    const std::vector<Case> cases = {
        {{}, 0.0, 0.0},
        {{{"a", "", {}, {}}}, 0.0, 0.0},
        {{{"a", "", {3.0}, {1.0}}}, 0.0, 0.0},
        {{{"a", "", {1.0, 1.5, 2.0, 3.0}, {0, 0, 0, 0}}}, 2.0, 2.0 / 3.0},
        // the second signal plays no part
        {{{"a", "", {10.0, 11.0}, {0, 0}}, {"b", "", {0.0, 50.0, 100.0}, {0, 0, 0}}}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        Log log;
        log.signals = c.signals;
        // Stale figures make a case that expects 0 fail if updateTiming returns without writing.
        log.duration = 99.0;
        log.samplePeriod = 99.0;
        log.updateTiming();
        EXPECT_DOUBLE_EQ(log.duration, c.duration);
        EXPECT_DOUBLE_EQ(log.samplePeriod, c.samplePeriod);
    }
}

TEST(LogColumn, ViewsShareTheirNumbers) {
    const LogColumn column{1.0, 2.5, -3.0};
    const LogColumn empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, std::vector<double>{});
    EXPECT_EQ(column.size(), 3u);
    EXPECT_EQ(column, (std::vector<double>{1.0, 2.5, -3.0}));
    EXPECT_NE(column, (std::vector<double>{1.0, 2.5}));
    EXPECT_NE(column, (std::vector<double>{1.0, 2.5, 3.0}));
    EXPECT_EQ(column.front(), 1.0);
    EXPECT_EQ(column.back(), -3.0);

    const LogColumn head = column.first(2);
    EXPECT_EQ(head, (std::vector<double>{1.0, 2.5}));
    EXPECT_EQ(head.data(), column.data()) << "a part of a column is a view, not a copy";
    // A count beyond the end is cut to the column's length.
    EXPECT_EQ(column.first(10).size(), 3u);
    const LogColumn copy = column;
    // Equality compares the numbers, so only the data pointers can show that nothing was copied.
    EXPECT_EQ(copy.data(), column.data());
    EXPECT_EQ(copy, column);
}
