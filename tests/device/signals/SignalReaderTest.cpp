/*
 * Feeds raw register frames to a SignalReader and checks the named values and times its listeners
 * receive. The translator maps an address to a signal and its conversion, and the sample time
 * comes either from the frame's time slot or from the time base. An armed trigger holds frames
 * back in a history and replays them once the level is crossed. Readers can also take whole runs
 * of frames, which must give the same results as single frames. Table, time mode and trigger
 * changes are made under the lock that also covers the delivery of frames.
 */
#include <gtest/gtest.h>

#include "device/signals/SignalReader.h"
#include "device/signals/Translator.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Stands still until a test sets now, so run times can be compared exactly.
class FixedClock : public TimeBaseProvider {
public:
    double getTimeElapsed() override { return now; }
    double now = 0.0;
};

// One object serves both listener interfaces and is registered once for each. It copies the
// samples, since the multi-signal one arrives by reference.
struct Listener : SingleSignalReadListener, MultiSignalReadListener {
    void signalRead(TimedSignalSample sample) override { singles.push_back(sample); }
    void multiSignalRead(const TimedMultiSignalSample& sample) override { samples.push_back(sample); }
    std::vector<TimedSignalSample> singles;
    std::vector<TimedMultiSignalSample> samples;
};

constexpr std::uint32_t kCount = 0x20;   // Integer
constexpr std::uint32_t kVolts = 0x21;   // Voltage, signed
constexpr std::uint32_t kFarads = 0x22;  // Capacitance, inverted
constexpr std::uint32_t kTimeLow = 0x04; // Integer

class SignalReaderTest : public ::testing::Test {
protected:
    // The type name given with each address selects the conversion, so the same raw word reads
    // differently at kCount and kVolts.
    SignalReaderTest() : reader(&translator, &lock) {
        translator.addSignal("Count", "Integer", kCount);
        translator.addSignal("Vout", "Voltage", kVolts);
        translator.addSignal("Cap", "Capacitance", kFarads);
        translator.addSignal("TIME_LO", "Integer", kTimeLow);
        reader.setTimeBase(&clock);
        reader.addSingleSignalListener(&listener);
        reader.addMultiSignalListener(&listener);
    }

    // Delivers one frame with the lock held, so a test must not call it, or timed(), while it
    // holds a guard on the same lock.
    void frame(std::vector<Register> registers) {
        std::lock_guard<Spinlock> guard(lock);
        reader.registersRead(registers);
    }
    // A frame of one signal slot and the time slot.
    void timed(std::uint32_t address, std::uint32_t value, std::uint32_t timeCount) {
        frame({{address, value}, {kTimeLow, timeCount}});
    }
    void withTime(bool on) {
        std::lock_guard<Spinlock> guard(lock);
        reader.setWithTimeLocked(on);
    }
    // The caller supplies the history storage: one row of kHistoryLength registers for each slot
    // of the frame. The default of two matches timed(), a signal and the time. Edge 0 is rising
    // and 1 is falling; false means the signal could not be armed.
    bool arm(std::uint32_t address, double level, int edge, std::size_t slots = 2) {
        std::lock_guard<Spinlock> guard(lock);
        return reader.armTriggerLocked(
            0, address, level, edge,
            std::vector<std::vector<Register>>(slots, std::vector<Register>(SignalReader::kHistoryLength)));
    }
    std::vector<double> firstValues() const {
        std::vector<double> values;
        for (const auto& sample : listener.samples) {
            // at() throws for a sample without values, so this helper does not suit tests with
            // empty frames.
            values.push_back(sample.values.at(0));
        }
        return values;
    }

    // The reader holds pointers to the members above it, so it is declared last: built after them
    // and destroyed before them.
    Translator translator;
    Spinlock lock;
    FixedClock clock;
    Listener listener;
    SignalReader reader;
};

// One volt is 65,535 raw counts, and negative voltages become two's complement. For example -1.5 V
// gives -98,302.5, rounded away from zero to -98,303, which is 0xFFFE8001.
std::uint32_t volts(double v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65535)));
}

} // namespace

TEST_F(SignalReaderTest, ReadBacksBecomeNamedValuesAtTheRunTime) {
    clock.now = 2.5;
    reader.registerRead(Register{kCount, 42});
    reader.registerRead(Register{kVolts, volts(-1.5)});
    reader.registerRead(Register{0x999, 7});
    ASSERT_EQ(listener.singles.size(), 3u);
    EXPECT_EQ(listener.singles[0].name, "Count");
    EXPECT_EQ(listener.singles[0].value, 42.0);
    EXPECT_EQ(listener.singles[0].time, 2.5);
    EXPECT_EQ(listener.singles[1].name, "Vout");
    EXPECT_NEAR(listener.singles[1].value, -1.5, 1e-4);
    // An unknown address is still reported in a read-back, with an empty name and the value 0; in
    // a frame the same case gives NaN.
    EXPECT_EQ(listener.singles[2].name, "");
    EXPECT_EQ(listener.singles[2].value, 0.0);
}

TEST_F(SignalReaderTest, TimeLowStampsSamplesAtTenNanosecondsPerCountAcrossTheWrap) {
    withTime(true);
    // The counter steps from 0xFFFFFFF0 to 0x10. Taken as an unsigned 32-bit difference that is
    // 0x20 = 32 counts, or 320 ns, and the next step to 0x30 adds another 320 ns.
    timed(kCount, 1, 0xFFFFFFF0);
    timed(kCount, 2, 0x00000010);
    timed(kCount, 3, 0x00000030);
    ASSERT_EQ(listener.samples.size(), 3u);
    EXPECT_EQ(listener.samples[0].values.size(), 1u) << "the time slot carries no value";
    const double first = listener.samples[0].time;
    EXPECT_NEAR(first, 0xFFFFFFF0 * 1e-8, 1e-12);
    EXPECT_NEAR(listener.samples[1].time - first, 320e-9, 1e-12);
    EXPECT_NEAR(listener.samples[2].time - first, 640e-9, 1e-12);
    EXPECT_EQ(firstValues(), (std::vector<double>{1, 2, 3}));

    // Without the restart, 0x100 would add 0xD0 counts to the time already reached; after it, the
    // count itself is the time, 256 x 10 ns = 2.56 us.
    reader.restartTime();
    timed(kCount, 4, 0x100);
    EXPECT_NEAR(listener.samples.back().time, 0x100 * 1e-8, 1e-15) << "a run counts from 0 again";
}

TEST_F(SignalReaderTest, WithoutTimeEverySlotIsAValueAtTheRunTime) {
    // Time stamping from the frame is off unless switched on, so the time base supplies the sample
    // time here.
    clock.now = 1.25;
    frame({{kCount, 9}, {kVolts, volts(2.0)}, {0x777, 5}});
    ASSERT_EQ(listener.samples.size(), 1u);
    const auto& sample = listener.samples[0];
    ASSERT_EQ(sample.values.size(), 3u);
    EXPECT_EQ(sample.values[0], 9.0);
    EXPECT_NEAR(sample.values[1], 2.0, 1e-4);
    EXPECT_TRUE(std::isnan(sample.values[2])) << "a slot without a signal has no value";
    EXPECT_EQ(sample.time, 1.25);
}

TEST_F(SignalReaderTest, AnEmptyFrameKeepsTheTimeAndCarriesNoValues) {
    withTime(true);
    timed(kCount, 1, 100);
    // The listener is still called for a frame with no slots. With no new count to advance it, the
    // previous sample time is used again.
    frame({});
    ASSERT_EQ(listener.samples.size(), 2u);
    EXPECT_TRUE(listener.samples[1].values.empty());
    EXPECT_EQ(listener.samples[1].time, listener.samples[0].time);
}

TEST_F(SignalReaderTest, TablesChangedUnderTheLockAreUsedByTheNextFrame) {
    // This first frame makes the reader look up kCount as an Integer and remember the result for
    // that slot.
    frame({{kCount, 5}});
    {
        std::lock_guard<Spinlock> guard(lock);
        translator.clear();
        translator.addSignal("Vout", "Voltage", kCount);
        // The remembered lookup must go together with the old table, under one hold of the lock.
        // Otherwise the next frame could still be read as an Integer, giving 196,605 instead of
        // 3.0.
        reader.clearCacheLocked();
    }
    frame({{kCount, volts(3.0)}});
    EXPECT_NEAR(listener.samples.back().values[0], 3.0, 1e-4);
}

// Raw values for an Integer trigger signal, level 100.
TEST_F(SignalReaderTest, TriggerFiresOnlyAfterItsSignalWasOnTheOtherSide) {
    struct Case {
        int edge;
        std::vector<std::uint32_t> values;
        int firesAt; // index of the firing sample, -1 for never
    };
    // A rising trigger needs a value below 100 first: 150, 50, 120 fires at index 2, while 150,
    // 120 never does. The level itself does not count as below, so 100, 100, 101 stays silent.
    // Falling mirrors this: 150 prepares it and 80 fires.
    const Case cases[] = {
        {0, {150, 50, 120}, 2}, {0, {150, 120}, -1}, {0, {100, 100, 101}, -1}, // never below the level
        {1, {50, 150, 80}, 2},  {1, {50, 20}, -1},
    };
    for (const Case& c : cases) {
        // Listener and reader are shared by all cases, so samples left from the last case would
        // look like an immediate firing.
        listener.samples.clear();
        withTime(true);
        ASSERT_TRUE(arm(kCount, 100, c.edge));
        std::uint32_t time = 0;
        int fired = -1;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            time += 10;
            timed(kCount, c.values[i], time);
            // Nothing reaches the listener while the trigger is waiting, so the first frame after
            // which samples exist is the one that fired.
            if (fired < 0 && !listener.samples.empty()) {
                fired = static_cast<int>(i);
            }
        }
        EXPECT_EQ(fired, c.firesAt) << "edge " << c.edge << " first value " << c.values[0];
        if (c.firesAt >= 0) {
            // The whole history up to the firing sample is replayed in order, with its times.
            std::vector<double> expected(c.values.begin(), c.values.begin() + c.firesAt + 1);
            EXPECT_EQ(firstValues(), expected);
            EXPECT_FALSE(reader.capturing());
            timed(kCount, 7, time + 10);
            EXPECT_EQ(listener.samples.back().values[0], 7.0) << "after the capture frames take the normal path";
            // Frames are 10 counts or 100 ns apart. With firesAt 2, the replayed history and the
            // extra frame make four samples that span 3 x 100 ns = 300 ns.
            EXPECT_NEAR(listener.samples.back().time - listener.samples.front().time, (c.firesAt + 1) * 10e-8, 1e-12);
        } else {
            EXPECT_TRUE(reader.capturing());
        }
        // Cases that never fire leave the trigger capturing, so it is disarmed before the next
        // arm. The lock is taken only now because timed() takes it too.
        std::lock_guard<Spinlock> guard(lock);
        reader.disarmTriggerLocked();
    }
}

TEST_F(SignalReaderTest, SignedSignalsTriggerWhenCrossingBetweenNegativeAndNonNegative) {
    withTime(true);
    ASSERT_TRUE(arm(kVolts, 100.0, 0));
    // Raw -50 V is 4,291,690,546 when read as unsigned, far above the level's 6,553,500. Only a
    // signed comparison sees it as below 100 V and lets the next frame fire.
    timed(kVolts, volts(-50), 10);
    EXPECT_TRUE(listener.samples.empty());
    timed(kVolts, volts(150), 20);
    ASSERT_EQ(listener.samples.size(), 2u) << "rising from -50 through 100 fires";
    EXPECT_NEAR(listener.samples[0].values[0], -50.0, 1e-3);

    listener.samples.clear();
    // The earlier trigger has fired, so a new one can be armed without disarming first. Here 3 V
    // is the side above the level and -2 V the crossing.
    ASSERT_TRUE(arm(kVolts, 0.0, 1));
    timed(kVolts, volts(3), 30);
    timed(kVolts, volts(-2), 40);
    EXPECT_EQ(listener.samples.size(), 2u) << "falling through 0 fires";
}

TEST_F(SignalReaderTest, FallingTriggerOnAnInvertedParameterScansTheRawValueRising) {
    withTime(true);
    ASSERT_TRUE(arm(kFarads, 1e-6, 1));
    const ScopeTrigger trigger = reader.triggerState();
    // For an inverted conversion the raw word grows as the farads shrink, so a falling edge in
    // farads is searched as a rising edge in raw values.
    EXPECT_EQ(trigger.scan, &ScopeTrigger::rawRisingTriggerScan);
    EXPECT_FALSE(trigger.isSigned);
    EXPECT_TRUE(trigger.enabled);
    EXPECT_EQ(trigger.capturing, 1);
    EXPECT_GT(trigger.level, 0u);

    EXPECT_FALSE(arm(0x999, 1.0, 0)) << "a signal without a register of the build cannot arm";
    // The capacitance trigger was still armed before this call, so a refused arm also ends the
    // capture that was running.
    EXPECT_FALSE(reader.capturing());
}

TEST_F(SignalReaderTest, HistoryKeepsTheNewestSamplesWhenItOverflows) {
    withTime(true);
    ASSERT_TRUE(arm(kCount, 100, 0));
    // Five more frames than the history holds. The five values of 50 come first and are the ones
    // overwritten, which leaves kHistoryLength - 1 values of 60 and the firing 500.
    const std::uint32_t total = SignalReader::kHistoryLength + 5;
    for (std::uint32_t i = 0; i < total - 1; ++i) {
        timed(kCount, i < 5 ? 50 : 60, 2 * (i + 1)); // primed from the start, below the level throughout
    }
    EXPECT_TRUE(listener.samples.empty());
    timed(kCount, 500, 2 * total);
    ASSERT_EQ(listener.samples.size(), SignalReader::kHistoryLength);
    EXPECT_EQ(listener.samples.front().values[0], 60.0) << "the oldest samples were overwritten";
    EXPECT_EQ(listener.samples.back().values[0], 500.0);
}

namespace {

// Accepts whole runs, counts them, and lets the base class unpack each one into multiSignalRead().
// Its samples can then be compared one to one with those of a plain Listener.
struct RunListener : MultiSignalReadListener {
    void multiSignalRead(const TimedMultiSignalSample& sample) override { samples.push_back(sample); }
    bool acceptsBatches() override { return true; }
    void multiSignalReadBatch(const TimedMultiSignalBatch& batch) override {
        ++runs;
        MultiSignalReadListener::multiSignalReadBatch(batch);
    }
    std::vector<TimedMultiSignalSample> samples;
    int runs = 0;
};

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(SignalReaderTest, RunsOfFramesGiveTheValuesAndTimesOfSingleFramesBitForBit) {
    // The slots of every kind of conversion, one that is no signal, and the time counter wrapping inside a run.
    const std::vector<std::uint32_t> addresses{kCount, kVolts, kFarads, 0x777, kTimeLow};
    std::vector<std::uint32_t> values(addresses.size() * 37);
    std::uint32_t seed = 99;
    for (std::size_t f = 0; f < 37; ++f) {
        for (std::size_t s = 0; s + 1 < addresses.size(); ++s) {
            seed = seed * 1664525u + 1013904223u;
            // Frames 3, 4 and 5 carry zero, all ones and only the top bit, the extremes of signed
            // and unsigned reading. The rest follow from a fixed seed, so each run of the test
            // sees the same data.
            values[s * 37 + f] = f == 3 ? 0u : (f == 4 ? 0xFFFFFFFFu : (f == 5 ? 0x80000000u : seed));
        }
        // The count rises by 19 per frame from 256 below the wrap: frame 13 holds 0xFFFFFFF7 and
        // frame 14 holds 0x0000000A.
        values[(addresses.size() - 1) * 37 + f] = 0xFFFFFF00u + static_cast<std::uint32_t>(f) * 0x13u;
    }
    // The batch only points into the two vectors, so they must stay alive and unresized while it
    // is used. Values lie column by column: frame f of slot s is at s * columnStride + f.
    RegisterBatch batch;
    batch.addresses = addresses.data();
    batch.slots = addresses.size();
    batch.frames = 37;
    batch.values = values.data();
    batch.columnStride = 37;

    for (const bool timed : {true, false}) {
        SCOPED_TRACE(timed ? "with TIME_LO" : "without");
        Spinlock otherLock;
        // Both readers share the translator but keep their own time and cached slots, so neither
        // affects the other's results.
        SignalReader single(&translator, &otherLock);
        SignalReader runs(&translator, &otherLock);
        Listener one;
        RunListener many;
        single.addMultiSignalListener(&one);
        runs.addMultiSignalListener(&many);
        single.setWithTimeLocked(timed);
        runs.setWithTimeLocked(timed);
        ASSERT_FALSE(single.acceptsBatches());
        ASSERT_TRUE(runs.acceptsBatches());
        // Twice, so that the second run starts from where the first left the time and the cached slots.
        for (int round = 0; round < 2; ++round) {
            single.MultiRegisterReadListener::registersReadBatch(batch); // frame by frame through registersRead
            runs.registersReadBatch(batch);
        }
        // Each batch reaches the listener as one run, even though the time counter wraps inside
        // it.
        EXPECT_EQ(many.runs, 2);
        ASSERT_EQ(one.samples.size(), 74u);
        ASSERT_EQ(many.samples.size(), one.samples.size());
        for (std::size_t k = 0; k < one.samples.size(); ++k) {
            ASSERT_TRUE(sameBits(many.samples[k].time, one.samples[k].time)) << k;
            // With time on, the last slot becomes the sample time and leaves four values; with it
            // off, the same slot is an ordinary Integer value.
            ASSERT_EQ(many.samples[k].values.size(), timed ? 4u : 5u);
            ASSERT_EQ(many.samples[k].values.size(), one.samples[k].values.size());
            for (std::size_t s = 0; s < one.samples[k].values.size(); ++s) {
                ASSERT_TRUE(sameBits(many.samples[k].values[s], one.samples[k].values[s])) << k << " " << s;
            }
        }
        EXPECT_TRUE(std::isnan(many.samples[0].values[3]));
        EXPECT_EQ(single.sampleTime(), runs.sampleTime());
    }
}

TEST_F(SignalReaderTest, AnArmedTriggerTakesFramesOneByOne) {
    RunListener many;
    reader.addMultiSignalListener(&many);
    std::lock_guard<Spinlock> guard(lock);
    // One listener that does not accept runs is enough to make the reader refuse them, although
    // the other one does.
    EXPECT_FALSE(reader.acceptsBatches()) << "the test's own listener takes samples one by one";
    SignalReader alone(&translator, &lock);
    alone.addMultiSignalListener(&many);
    EXPECT_TRUE(alone.acceptsBatches());
    ASSERT_TRUE(alone.armTriggerLocked(
        0, kVolts, 1.0, 0, std::vector<std::vector<Register>>(1, std::vector<Register>(SignalReader::kHistoryLength))));
    // The trigger has to look at each frame for its crossing, so an armed reader declines runs
    // until it is disarmed.
    EXPECT_FALSE(alone.acceptsBatches());
    alone.disarmTriggerLocked();
    EXPECT_TRUE(alone.acceptsBatches());
}
