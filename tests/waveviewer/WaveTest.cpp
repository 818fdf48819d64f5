/*
 * Checks a wave's time column, its fault messages and its two lookups, the value at a time and the
 * closest sample. Most tests build small waves through one helper and walk a table of cases, with
 * the case streamed into the failure message. The expected numbers are worked out by hand, so a
 * changed rule at an end, a repeated time or an infinity shows up as one failing case. Lookup
 * times count from the wave's origin, not from the recording's own zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "waveviewer/Wave.h"

using wave_viewer::Wave;
using wave_viewer::WaveTimes;

namespace {

// The times are given as recorded and the origin is what they are read from: 101 and 102 with
// origin 100 read as 1 and 2. The default period of 1 s is a valid one, so a case about another
// fault does not trip over the period.
Wave waveOf(std::vector<double> times, std::vector<double> values, double samplingTime = 1.0, double origin = 0.0) {
    Wave wave;
    wave.times = WaveTimes(LogColumn(std::move(times)), origin);
    wave.values = LogColumn(std::move(values));
    wave.samplingTime = samplingTime;
    return wave;
}

} // namespace

TEST(WaveTimes, ReadsTheRecordedTimesFromTheirOriginWithoutCopying) {
    const LogColumn recorded{12.5, 12.75, 13.0};
    const WaveTimes times(recorded, 12.5);
    // The same address on both sides shows that the recorded numbers are shared; equal values
    // alone would also pass for a copy.
    EXPECT_EQ(times.recorded().data(), recorded.data());
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(times.front(), 0.0);
    // Exact comparison works here because 12.5, 12.75 and 13 and their differences have exact
    // binary forms.
    EXPECT_EQ(times[1], 0.25);
    EXPECT_EQ(times.back(), 0.5);
}

TEST(WaveFault, NamesWhatKeepsAWaveFromBeingChunked) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        Wave wave;
        const char* fault; // a part of the message, or null for a sound wave
    };
    // With a period of 0 s, two samples pass and three do not. Each faulty wave breaks one rule
    // only, so the expected text cannot come from another check.
    const Case cases[] = {
        {waveOf({}, {}), nullptr},
        {waveOf({0.0}, {1.0}, 0.0), nullptr},           // too short to chunk: no period needed
        {waveOf({0.0, 1.0}, {1.0, 2.0}, 0.0), nullptr}, // likewise
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}), nullptr},
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0}), "3 sample times but 2 values"},
        {waveOf({0.0, nan, 2.0}, {1.0, 2.0, 3.0}), "Its sample 1 has the time nan"},
        {waveOf({0.0, 1.0, inf}, {1.0, 2.0, 3.0}), "Its sample 2 has the time inf"},
        {waveOf({-inf, 1.0, 2.0}, {1.0, 2.0, 3.0}), "Its sample 0"},
        {waveOf({0.0, 2.0, 1.0}, {1.0, 2.0, 3.0}), "do not increase: sample 2 (1 s) does not come after sample 1"},
        {waveOf({0.0, 1.0, 1.0}, {1.0, 2.0, 3.0}), "do not increase"},
        // Times are given in the fewest digits that tell them apart, as they were written.
        {waveOf({0.0, 0.049, 0.049}, {1.0, 2.0, 3.0}), "sample 2 (0.049 s) does not come after sample 1 (0.049 s)"},
        {waveOf({0.0, 0.1 + 0.2, 0.3}, {1.0, 2.0, 3.0}),
         "sample 2 (0.3 s) does not come after sample 1 (0.30000000000000004 s)"},
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, 0.0), "Its sampling period is 0 s"},
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, -1.0), "sampling period"},
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, nan), "sampling period"},
        {waveOf({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, inf), "sampling period"},
    };
    for (const Case& c : cases) {
        const auto fault = wave_viewer::findWaveFault(c.wave);
        if (c.fault == nullptr) {
            // The streamed part is evaluated only when the expectation fails, which is when there
            // is a message to read.
            EXPECT_FALSE(fault.has_value()) << *fault;
        } else {
            // An assertion, not an expectation: it leaves the test before the next line reads an
            // empty optional.
            ASSERT_TRUE(fault.has_value()) << c.fault;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
        }
    }
}

TEST(WaveValueAt, InterpolatesInsideAndHoldsTheEndSamplesOutside) {
    const Wave wave = waveOf({1.0, 2.0, 4.0}, {10.0, 20.0, -20.0});
    struct Case {
        double time, value;
    };
    // Between 2 s and 4 s the value falls from 20 to -20, so 3.5 s, three quarters of the way,
    // gives 20 - 40 * 0.75 = -10.
    const Case cases[] = {
        {1.5, 15.0},
        {2.0, 20.0},
        {3.0, 0.0},
        {3.5, -10.0},
        // at and beyond the ends the end sample holds (there is no neighbour to interpolate with)
        {1.0, 10.0},
        {0.0, 10.0},
        {-1e300, 10.0},
        {4.0, -20.0},
        {9.0, -20.0},
        {1e300, -20.0},
        {std::numeric_limits<double>::infinity(), -20.0},
        {-std::numeric_limits<double>::infinity(), 10.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(wave_viewer::valueAt(wave, c.time), c.value) << "time " << c.time;
    }
    // A wave with no samples reads as 0; one with a single sample holds its value on both sides.
    EXPECT_EQ(wave_viewer::valueAt(waveOf({}, {}), 1.0), 0.0);
    EXPECT_EQ(wave_viewer::valueAt(waveOf({3.0}, {7.0}), 100.0), 7.0);
    EXPECT_EQ(wave_viewer::valueAt(waveOf({3.0}, {7.0}), -100.0), 7.0);
    // on rebased times, the time asked for is the viewer's
    EXPECT_DOUBLE_EQ(wave_viewer::valueAt(waveOf({101.0, 102.0}, {10.0, 20.0}, 1.0, 100.0), 1.25), 12.5);
}

TEST(WaveValueAt, TwoSamplesAtOneTimeGiveTheirMeanThere) {
    struct Case {
        std::vector<double> times, values;
        double time, value;
    };
    // Before the shared time the line runs to the pair's first value, after it from the second:
    // 0.5 s lies between 0 and 10, giving 5, and 1.5 s between 20 and 40, giving 30.
    const Case cases[] = {
        // the pair alone, at its time and on either side of it
        {{1.0, 1.0}, {10.0, 20.0}, 1.0, 15.0},
        {{1.0, 1.0}, {10.0, 20.0}, 0.5, 10.0},
        {{1.0, 1.0}, {10.0, 20.0}, 1.5, 20.0},
        // the pair opening or closing a longer recording
        {{1.0, 1.0, 2.0}, {10.0, 20.0, 40.0}, 1.0, 15.0},
        {{1.0, 1.0, 2.0}, {10.0, 20.0, 40.0}, 1.5, 30.0},
        {{0.0, 1.0, 1.0}, {0.0, 10.0, 20.0}, 1.0, 15.0},
        {{0.0, 1.0, 1.0}, {0.0, 10.0, 20.0}, 0.5, 5.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(wave_viewer::valueAt(waveOf(c.times, c.values), c.time), c.value)
            << "time " << c.time << " over " << c.times.size() << " samples";
    }
}

TEST(WaveValueAt, AtASampleOfInfinityOrBesideOneGivesThatSamplesValue) {
    const double inf = std::numeric_limits<double>::infinity();
    // The finite samples matter as much as the infinite ones: weighting an infinite neighbour by
    // zero gives NaN, which equals nothing and would fail the comparison.
    const Wave wave = waveOf({0.0, 1.0, 2.0, 3.0, 4.0}, {5.0, inf, 6.0, -inf, 7.0});
    struct Case {
        double time, value;
    };
    const Case cases[] = {{0.0, 5.0}, {1.0, inf}, {2.0, 6.0}, {3.0, -inf}, {4.0, 7.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(wave_viewer::valueAt(wave, c.time), c.value) << "time " << c.time;
    }
}

TEST(WaveValueAt, ReadsNoSampleOutsideAOneSidedView) {
    // A view of the first three numbers of a longer column: reading past the view would see the fourth.
    const LogColumn times = LogColumn{0.0, 1.0, 2.0, 3.0}.first(3);
    // Interpolating toward the hidden 1000 would give 501 at 2.5 s, far from the 2 expected.
    const LogColumn values = LogColumn{0.0, 1.0, 2.0, 1000.0}.first(3);
    Wave wave;
    wave.times = WaveTimes(times, 0.0);
    wave.values = values;
    for (const double time : {2.0, 2.5, 3.0}) {
        EXPECT_EQ(wave_viewer::valueAt(wave, time), 2.0);
    }
}

TEST(WaveClosestSample, GivesTheNearestSampleAsTimeAndValue) {
    // With origin 10 the samples lie at 0, 1 and 2 s, and the points returned carry those times,
    // not the recorded ones.
    const Wave wave = waveOf({10.0, 11.0, 12.0}, {1.0, 2.0, 3.0}, 1.0, 10.0);
    EXPECT_EQ(wave_viewer::closestSample(wave, 0.9), (wave_viewer::SamplePoint{1.0, 2.0}));
    EXPECT_EQ(wave_viewer::closestSample(wave, -4.0), (wave_viewer::SamplePoint{0.0, 1.0}));
    EXPECT_EQ(wave_viewer::closestSample(wave, 40.0), (wave_viewer::SamplePoint{2.0, 3.0}));
    EXPECT_EQ(wave_viewer::closestSample(waveOf({}, {}), 1.0), (wave_viewer::SamplePoint{}));
}
