/*
 * Takes the scope capture buffer from configuration to hand-over. configure() turns signals,
 * decimation and duration into a sample rate and reserved room, addSample() fills that room and
 * reports what became of the sample, and takeBuffer() moves the finished columns out. A capture
 * ends either by the time since its first sample or by its sample count, and it stays ended after
 * the hand-over. The last test runs configure() and takeBuffer() against a second thread that
 * keeps appending.
 */
#include "device/scope/MultiSignalBufferController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

MultiSignalBufferConfiguration settings(std::vector<std::string> signals, std::uint32_t decimation, double duration) {
    MultiSignalBufferConfiguration configuration;
    configuration.signals = std::move(signals);
    configuration.decimation = decimation;
    configuration.duration = duration;
    return configuration;
}

// The struct lists its values before its time, the opposite order of this helper's parameters.
TimedMultiSignalSample sample(double time, std::vector<double> values) {
    return {std::move(values), time};
}

} // namespace

TEST(MultiSignalBufferController, RoomAndRateFollowDecimationAndDuration) {
    MultiSignalBufferController capture;
    // Decimation 16 keeps these reservations small while the arithmetic stays that of the unit's 100 ns tick.
    ASSERT_EQ(capture.configure(settings({"a"}, 4, 0.5)), "");
    // The rate is 10 MHz / 2^decimation: 10,000,000 / 16 = 625,000 samples a second, so 0.5 s
    // needs room for 312,500.
    EXPECT_DOUBLE_EQ(capture.getConfiguration().sampleRate, 625000.0);
    EXPECT_EQ(capture.getMaxSamples(), 312500u);
    ASSERT_EQ(capture.configure(settings({"a", "b"}, 16, 2.0)), "");
    // 10,000,000 / 65,536 = 152.59 samples a second, or 305.18 in 2 s; the room is rounded down to
    // whole samples.
    EXPECT_EQ(capture.getMaxSamples(), 305u);
    EXPECT_FALSE(capture.isComplete());
    const auto buffer = capture.takeBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->values.size(), 2u);
    // The room is reserved by configure(), before any sample has arrived, so appending up to the
    // limit need not reallocate.
    EXPECT_GE(buffer->times.capacity(), 305u);
    EXPECT_GE(buffer->values[1].capacity(), 305u);
}

TEST(MultiSignalBufferController, RefusesSpansThatAreNotPositiveAndCapturesOverTheMemoryBudget) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::string> fourteen(14, "s");
    struct Case {
        MultiSignalBufferConfiguration configuration;
        bool refused;
    };
    // At decimation 31 the rate is about 0.0047 samples a second, so 1 s does not hold one whole
    // sample. The 14 signals refused at full rate fit at decimation 4: 15 x 8 B x 625,000 = 75 MB.
    const Case cases[] = {
        {settings({"a"}, 0, 0.0), true},
        {settings({"a"}, 0, -1.0), true},
        {settings({"a"}, 0, nan), true},
        {settings({"a"}, 0, inf), true},
        {settings({"a"}, 31, 1.0), true},
        // Capped at 134,217,728 samples, which with the time are 2 GiB.
        {settings({"a"}, 0, 1e300), true},
        // 14 signals and the time at 10 MHz for 1 s: 15 x 8 B x 10,000,000 = 1.2 GB.
        {settings(fourteen, 0, 1.0), true},
        // One signal: 2 x 8 B x 10,000,000 = 160 MB.
        {settings({"a"}, 0, 1.0), false},
        {settings(fourteen, 4, 1.0), false},
        // More than the unit streams at a time, whatever the memory.
        {settings(std::vector<std::string>(15, "s"), 8, 0.01), true},
    };
    for (const Case& c : cases) {
        // The answer is the refusal text itself; an empty string means the configuration is
        // accepted.
        const std::string message = MultiSignalBufferController::checkConfiguration(c.configuration);
        EXPECT_EQ(!message.empty(), c.refused) << c.configuration.signals.size() << " " << c.configuration.duration;
    }
    EXPECT_NE(MultiSignalBufferController::checkConfiguration(settings(fourteen, 0, 1.0)).find("MiB"),
              std::string::npos);
    EXPECT_EQ(MultiSignalBufferController::checkConfiguration(settings(std::vector<std::string>(20, "s"), 8, 0.01)),
              "Scope capture refused: 20 signals are enabled, but the unit streams at most 14 at a time. Enable fewer "
              "signals in the log setup.");

    // A refused configuration leaves the capture as it was.
    MultiSignalBufferController capture;
    ASSERT_EQ(capture.configure(settings({"a"}, 16, 1.0)), "");
    EXPECT_EQ(capture.addSample(sample(0.0, {1.0})), MultiSignalBufferController::SampleResult::Stored);
    // The NaN duration is refused before anything is replaced, so the stored sample and the room
    // for 152 samples (1 s at decimation 16) both survive.
    EXPECT_NE(capture.configure(settings({"a"}, 0, nan)), "");
    EXPECT_EQ(capture.storedSamples(), 1u);
    EXPECT_EQ(capture.getMaxSamples(), 152u);
}

TEST(MultiSignalBufferController, ADurationEndsAtTheFirstSampleBeyondItAndStoresNothingMore) {
    MultiSignalBufferController capture;
    ASSERT_EQ(capture.configure(settings({"a", "b"}, 16, 1.0)), "");
    using Result = MultiSignalBufferController::SampleResult;
    // The duration counts from the first sample, here 10.0, not from zero. The fifth sample lies
    // exactly 1.0 s later and is still stored, because only a time beyond the duration ends the
    // capture.
    for (int i = 0; i <= 4; ++i) {
        const double t = 10.0 + 0.25 * i;
        EXPECT_EQ(capture.addSample(sample(t, {t, -t})), Result::Stored) << t;
    }
    EXPECT_DOUBLE_EQ(capture.progress(), 1.0);
    // Samples of another read list are dropped silently.
    EXPECT_EQ(capture.addSample(sample(11.1, {1.0})), Result::Ignored);
    // 11.25 is 1.25 s after the start, so this sample closes the capture without being stored. The
    // room for 152 samples is far from full, which leaves time as the only cause.
    EXPECT_EQ(capture.addSample(sample(11.25, {0.0, 0.0})), Result::Completed);
    EXPECT_TRUE(capture.isComplete());
    EXPECT_EQ(capture.addSample(sample(11.3, {0.0, 0.0})), Result::AlreadyComplete);

    auto buffer = capture.takeBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->times, (std::vector<double>{10.0, 10.25, 10.5, 10.75, 11.0}));
    EXPECT_EQ(buffer->values[1], (std::vector<double>{-10.0, -10.25, -10.5, -10.75, -11.0}));
    // Moved out once.
    EXPECT_FALSE(capture.takeBuffer());
    // Handing the buffer over does not start a new capture.
    EXPECT_EQ(capture.addSample(sample(12.0, {0.0, 0.0})), Result::AlreadyComplete);
}

TEST(MultiSignalBufferController, ACountEndsTheCaptureWhenTheRoomIsFull) {
    MultiSignalBufferController capture;
    // 1 / (2^20 x 100 ns) = 9.54 samples a second: 4 samples fit in 0.5 s.
    ASSERT_EQ(capture.configure(settings({"a"}, 20, 0.5)), "");
    ASSERT_EQ(capture.getMaxSamples(), 4u);
    using Result = MultiSignalBufferController::SampleResult;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(capture.addSample(sample(i * 0.01, {1.0 * i})), Result::Stored);
    }
    // Only 0.04 s of the 0.5 s have passed, so the count ends this capture. The fifth sample finds
    // all four places taken and is left out.
    EXPECT_EQ(capture.addSample(sample(0.04, {4.0})), Result::Completed);
    EXPECT_EQ(capture.takeBuffer()->times.size(), 4u);

    // Without a configuration there is nothing to fill.
    MultiSignalBufferController empty;
    // The sample has as many values as there are signals, none, yet it is still ignored rather
    // than stored.
    EXPECT_EQ(empty.addSample(sample(0.0, {})), Result::Ignored);
    EXPECT_FALSE(empty.takeBuffer());
    EXPECT_DOUBLE_EQ(empty.progress(), 0.0);
}

TEST(MultiSignalBufferController, ReconfiguringWhileTheParseThreadAppendsIsSafe) {
    MultiSignalBufferController capture;
    // 1000 s at decimation 16 gives room for 152,587 samples, which keeps captures from filling up
    // while the loop replaces them.
    ASSERT_EQ(capture.configure(settings({"a"}, 16, 1000.0)), "");
    std::atomic<bool> stop{false};
    std::thread appender([&] {
        double t = 0.0;
        while (!stop.load()) {
            capture.addSample(sample(t, {t}));
            t += 1e-3;
        }
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(capture.configure(settings({"a"}, 16, 1000.0)), "");
        const auto buffer = capture.takeBuffer();
        ASSERT_TRUE(buffer);
        // Each stored sample adds one entry to the times and one to the value column. A buffer
        // taken halfway through an append would show columns of unequal length.
        EXPECT_EQ(buffer->values[0].size(), buffer->times.size());
    }
    stop = true;
    appender.join();
}
