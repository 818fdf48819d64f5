/*
 * Feeds timed samples into plot buffers and checks which of them stay: a rolling window lets go of
 * its oldest, a one-shot window stops taking samples once it is full. The caller holds the buffer
 * and the full flag and hands both to appendToSignalBuffer for each sample, so together they are
 * the state of one run. Other tests bring a kept copy up to date from a later state of its window,
 * work out capture rates and sample limits, and read the defaults of fresh device records.
 */
#include <gtest/gtest.h>

#include "device/DeviceDTO.h"
#include "device/HILDeviceStateDTO.h"
#include "model/signals/PlotHistoryBudget.h"
#include "model/signals/SignalBuffers.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Starts from an empty buffer, while the full flag belongs to the caller and carries the outcome
// back. Each value is ten times its time, so a value that slips to another sample's time shows up.
std::vector<double> feed(const SignalBufferConfiguration& configuration, const std::vector<double>& times, bool& full) {
    TimedSignalBuffer buffer;
    for (double t : times) {
        appendToSignalBuffer(buffer, configuration, full, t * 10.0, t);
    }
    EXPECT_EQ(buffer.values.size(), buffer.times.size());
    for (std::size_t i = 0; i < buffer.times.size(); ++i) {
        EXPECT_EQ(buffer.values[i], buffer.times[i] * 10.0) << "values stay paired with their times";
    }
    return {buffer.times.begin(), buffer.times.end()};
}

} // namespace

TEST(SignalBuffers, RollingAndOneShotWindows) {
    struct Case {
        bool rolling;
        std::vector<double> times;
        std::vector<double> kept;
        bool full;
    };
    // The span is 1.0. In the first row the sample at 1.5 puts the edge at 0.5, so 0.0 goes and
    // 0.5, on the edge, stays. A one-shot window that reaches exactly its span is not yet full
    // (3.0 to 4.0); the first sample beyond it sets the flag and is not stored.
    const Case cases[] = {
        {true, {0.0, 0.5, 1.0, 1.5}, {0.5, 1.0, 1.5}, false},
        {true, {0.0, 1.0}, {0.0, 1.0}, false}, // exactly one window older stays
        {true, {0.0, 5.0}, {5.0}, false},
        {false, {0.0, 0.5, 1.0, 1.5, 2.0}, {0.0, 0.5, 1.0}, true},
        {false, {3.0, 3.5, 4.0}, {3.0, 3.5, 4.0}, false}, // the window starts at the first sample
        {false, {0.0, 1.5, 0.5}, {0.0}, true},            // once full, nothing more is stored
    };
    for (const Case& c : cases) {
        const SignalBufferConfiguration configuration{"plot", "Vout", 1.0, c.rolling};
        // Must begin false for each case: a one-shot window that is already full takes nothing.
        bool full = false;
        EXPECT_EQ(feed(configuration, c.times, full), c.kept) << (c.rolling ? "rolling" : "one-shot");
        EXPECT_EQ(full, c.full);
    }
}

// Whatever span a window is given, it keeps no more samples than a plot's budget holds: the status stream's samples
// of a span no plot takes, or not a number at all, would otherwise pile up for as long as the unit runs.
TEST(SignalBuffers, AWindowOfAnySpanKeepsWithinThePlotBudget) {
    using namespace ostrel::plot_history;
    const std::size_t offered = kMaxSamples + 1000;
    const double period = 1.0 / kStatusSampleRate;
    // Neither span can end a window by time: 1e300 lies beyond the times offered, and an ordered
    // comparison with NaN is false. Only the sample count is left to bound the buffer.
    for (const double span : {1e300, std::nan("")}) {
        for (const bool rolling : {true, false}) {
            SCOPED_TRACE(std::string(std::isnan(span) ? "nan" : "1e300") + (rolling ? " rolling" : " one-shot"));
            const SignalBufferConfiguration configuration{"plot", "Vout", span, rolling};
            TimedSignalBuffer buffer;
            bool full = false;
            // The value is the sample's index, so the last one kept tells which end of the stream
            // survived.
            for (std::size_t i = 0; i < offered; ++i) {
                appendToSignalBuffer(buffer, configuration, full, static_cast<double>(i),
                                     static_cast<double>(i) * period);
            }
            // Fatal on a mismatch, as back() below needs a buffer that holds something.
            ASSERT_EQ(buffer.times.size(), kMaxSamples);
            ASSERT_EQ(buffer.values.size(), kMaxSamples);
            EXPECT_LE(buffer.times.size() * kBytesPerSample, kBudgetBytes);
            // A rolling window keeps the newest samples, a one-shot one the first and is full.
            EXPECT_EQ(buffer.values.back(), static_cast<double>(rolling ? offered - 1 : kMaxSamples - 1));
            EXPECT_EQ(full, !rolling);
        }
    }
}

namespace {

// Fills the buffer directly instead of appending, so a case can hold repeated times or lists of
// unequal length.
TimedSignalBuffer history(const std::vector<double>& times, const std::vector<double>& values) {
    TimedSignalBuffer buffer;
    buffer.times.assign(times.begin(), times.end());
    buffer.values.assign(values.begin(), values.end());
    return buffer;
}

} // namespace

// A kept copy follows a rolling window by the difference only; anything that does not go on from it is refused and
// leaves the copy alone.
TEST(SignalBuffers, ACopyFollowsAWindowThatGoesOnFromIt) {
    const double nan = std::nan("");
    const TimedSignalBuffer copy = history({1, 2, 3, 4}, {10, nan, 30, 40});
    struct Case {
        const char* what;
        TimedSignalBuffer source;
        // How many samples the copy loses at its front; 0 is a success that loses none, unlike
        // nullopt, a refusal.
        std::optional<std::size_t> dropped;
    };
    // Slid by two: the source begins at 3, which is index 2 of the copy, so two samples go and 5
    // and 6 are added. With the gap, the source begins at index 1 of the copy, so time 4 should be
    // its third sample but is its second.
    const Case cases[] = {
        {"slid by two", history({3, 4, 5, 6}, {30, 40, 50, 60}), 2},
        {"grown", history({1, 2, 3, 4, 5}, {10, nan, 30, 40, 50}), 0},
        {"the same", history({1, 2, 3, 4}, {10, nan, 30, 40}), 0},
        {"only its newest left", history({4, 5}, {40, 50}), 3},
        {"newest changed", history({3, 4, 5}, {30, 41, 50}), std::nullopt},
        {"oldest kept changed", history({3, 4, 5}, {31, 40, 50}), std::nullopt},
        {"slid past it", history({5, 6}, {50, 60}), std::nullopt},
        {"started again", history({0, 1, 2}, {0, 10, 20}), std::nullopt},
        {"a second sample at its newest time", history({3, 4, 4, 5}, {30, 40, 41, 50}), std::nullopt},
        {"a gap inside", history({2, 4, 5}, {nan, 40, 50}), std::nullopt},
        {"empty", TimedSignalBuffer(), std::nullopt},
        {"values and times of other lengths", history({3, 4, 5}, {30, 40}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy for each case, because a successful follow changes it.
        TimedSignalBuffer followed = copy;
        EXPECT_EQ(followSignalBuffer(followed, c.source), c.dropped);
        const TimedSignalBuffer& expected = c.dropped ? c.source : copy;
        EXPECT_EQ(followed.times, expected.times);
        ASSERT_EQ(followed.values.size(), expected.values.size());
        for (std::size_t i = 0; i < expected.values.size(); ++i) {
            // NaN is unequal to itself, so comparing the two lists with == would fail on equal
            // histories.
            EXPECT_TRUE(followed.values[i] == expected.values[i] ||
                        (std::isnan(followed.values[i]) && std::isnan(expected.values[i])));
        }
    }
    // An empty copy has no sample to go on from, so even a filled source is refused.
    TimedSignalBuffer empty;
    EXPECT_EQ(followSignalBuffer(empty, copy), std::nullopt);
    EXPECT_TRUE(empty.times.empty());
}

// The rate halves with each step of the second argument: 10000000 / 2^3 = 1250000. The room is
// duration times rate, 0.001 * 10000000 / 2^4 = 625, and 20.0 would give 200000000 but is held at
// 134217728 (2^27). A zero or negative duration gives no room.
TEST(SignalBuffers, CaptureRoomFollowsRateAndLimit) {
    EXPECT_DOUBLE_EQ(captureSampleRate(0), 10000000.0);
    EXPECT_DOUBLE_EQ(captureSampleRate(3), 1250000.0);
    EXPECT_EQ(captureMaxSamples(1.0, 0), 10000000u);
    EXPECT_EQ(captureMaxSamples(20.0, 0), 134217728u);
    EXPECT_EQ(captureMaxSamples(0.001, 4), 625u);
    EXPECT_EQ(captureMaxSamples(-1.0, 0), 0u);
    EXPECT_EQ(captureMaxSamples(0.0, 0), 0u);
}

// Of the defaults checked here only the scope duration is not zero, empty, false or null; code
// that takes a fresh record must expect null controller and application pointers.
TEST(DeviceRecords, DefaultsStandForAnUnknownUnit) {
    const DeviceDTO dto;
    EXPECT_TRUE(dto.name.empty());
    EXPECT_TRUE(dto.serialNumber.empty());
    EXPECT_EQ(dto.configuration.scopeDuration, 1.0);
    EXPECT_EQ(dto.configuration.executionSpeed, 0u);
    EXPECT_FALSE(dto.configuration.logEnabled || dto.configuration.logOverwrite || dto.configuration.monitorSelected ||
                 dto.configuration.scopeLogSetupSelected);
    EXPECT_EQ(dto.controller, nullptr);
    EXPECT_EQ(dto.application, nullptr);

    const HILDeviceStateDTO state;
    EXPECT_EQ(state.state, 0);
    EXPECT_FALSE(state.scopeRunning);
    EXPECT_EQ(state.scopeProgress, 0.0);
}
