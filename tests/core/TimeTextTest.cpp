/*
 * Formats a known local time and compares the date and time texts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "core/TimeText.h"

namespace {

TEST(TimeText, DateAndTimeAreLocalAndCutToWholeSeconds) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // Lets mktime work out whether daylight saving time applies.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // One nanosecond short of the next second: rounding would give 14:07:10.
    const FileTimePoint time = FileTimePoint{std::chrono::seconds{seconds}} + std::chrono::nanoseconds{999'999'999};
    EXPECT_EQ(ostrel::time_text::date(time), "05/03/2024");
    EXPECT_EQ(ostrel::time_text::time(time), "14:07:09");
}

} // namespace
