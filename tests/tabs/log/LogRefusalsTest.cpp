#include "tabs/log/LogRefusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogRefusals, EachReasonNamesItsSignalsOnce) {
    struct Case {
        std::vector<RefusedSignal> refused;
        std::string text;
    };
    const std::string times = "Its sample times do not increase.";
    const std::string memory = "There is not enough memory for its levels of detail.";
    const std::string each = "each for the same reason: ";
    // After the colon the reason goes on in lower case.
    const std::string eachTimes = each + "its sample times do not increase.";
    const std::string eachMemory = each + "there is not enough memory for its levels of detail.";
    const Case cases[] = {
        {{}, ""},
        {{{"a", times}}, "The signal \"a\" cannot be shown. " + times},
        // A reason speaks of one signal: several are named as each having it.
        {{{"a", times}, {"b", times}}, "The signals \"a\" and \"b\" cannot be shown, " + eachTimes},
        {{{"a", times}, {"b", times}, {"c", times}},
         "The signals \"a\", \"b\" and \"c\" cannot be shown, " + eachTimes},
        // Reasons in the order they first come, each signal under its own.
        {{{"a", memory}, {"b", times}, {"c", memory}},
         "The signals \"a\" and \"c\" cannot be shown, " + eachMemory + "\nThe signal \"b\" cannot be shown. " + times},
        // Past five names, the rest are counted.
        {{{"s1", times}, {"s2", times}, {"s3", times}, {"s4", times}, {"s5", times}, {"s6", times}, {"s7", times}},
         "The signals \"s1\", \"s2\", \"s3\", \"s4\", \"s5\" and 2 more cannot be shown, " + eachTimes},
        {{{"s1", times}, {"s2", times}, {"s3", times}, {"s4", times}, {"s5", times}},
         "The signals \"s1\", \"s2\", \"s3\", \"s4\" and \"s5\" cannot be shown, " + eachTimes},
        // A name or an abbreviation at the reason's start stays as written.
        {{{"a", "NaN times."}, {"b", "NaN times."}},
         "The signals \"a\" and \"b\" cannot be shown, " + each + "NaN times."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describeRefusals(c.refused), c.text);
    }
}

} // namespace
