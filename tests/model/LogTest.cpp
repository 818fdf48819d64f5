/*
 * Runs updateTiming over a table of logs and checks that both results follow the first signal's
 * times alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/resources/Log.h"

TEST(Log, TimingComesFromTheFirstSignal) {
    struct Case {
        std::vector<LogSignal> signals;
        double duration;
        // The mean step: four samples from 1.0 to 3.0 give 2.0 over 3 intervals, though their
        // spacing is uneven.
        double samplePeriod;
    };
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
        // Starts nonzero so that the cases expecting 0.0 fail unless updateTiming overwrites both
        // fields.
        log.duration = 99.0;
        log.samplePeriod = 99.0;
        log.updateTiming();
        EXPECT_DOUBLE_EQ(log.duration, c.duration);
        EXPECT_DOUBLE_EQ(log.samplePeriod, c.samplePeriod);
    }
}
