#include <gtest/gtest.h>

#include "device/SignalBufferController.h"

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

struct Sample {
    double value;
    double time;
};

// Samples every 0.1 s, values counting up, so that a lost, doubled or reordered sample shows.
std::vector<Sample> samples(std::size_t count) {
    std::vector<Sample> out;
    for (std::size_t k = 0; k < count; ++k) {
        out.push_back({static_cast<double>(k), 0.1 * static_cast<double>(k)});
    }
    return out;
}

// The window as one buffer under the rule would hold it.
TimedSignalBuffer reference(const SignalBufferConfiguration& configuration, const std::vector<Sample>& all) {
    TimedSignalBuffer buffer;
    bool full = false;
    for (const Sample& s : all) {
        appendToSignalBuffer(buffer, configuration, full, s.value, s.time);
    }
    return buffer;
}

void expectSame(const TimedSignalBuffer& actual, const TimedSignalBuffer& expected, const std::string& what) {
    EXPECT_EQ(actual.values, expected.values) << what;
    EXPECT_EQ(actual.times, expected.times) << what;
}

const SignalBufferConfiguration kRolling{"rolling", "Ramp", 1.05, true};
const SignalBufferConfiguration kOneShot{"once", "Ramp", 2.05, false};

} // namespace

// However often the reader takes the news, its window is the one a single buffer would hold, whether it takes a
// fresh copy or brings its own copy up to date.
TEST(SignalBufferController, ReadsInBetweenGiveTheSameWindowAsOneBuffer) {
    const auto all = samples(100);
    for (const SignalBufferConfiguration& configuration : {kRolling, kOneShot}) {
        for (const std::size_t every : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{40}, all.size()}) {
            const std::string what = configuration.name + " read every " + std::to_string(every);
            SignalBufferController buffer(configuration);
            TimedSignalBuffer kept;
            for (std::size_t k = 0; k < all.size(); ++k) {
                buffer.append(all[k].value, all[k].time);
                if ((k + 1) % every == 0) {
                    const std::vector<Sample> sofar(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k + 1));
                    expectSame(*buffer.snapshot(), reference(configuration, sofar), what);
                    buffer.readInto(kept);
                    expectSame(kept, reference(configuration, sofar), what + ", kept copy");
                }
            }
            buffer.readInto(kept);
            expectSame(kept, reference(configuration, all), what + ", kept copy");
            EXPECT_EQ(kept.name, configuration.name);
            const auto last = buffer.snapshot();
            expectSame(*last, reference(configuration, all), what);
            EXPECT_EQ(last->name, configuration.name);
        }
    }
}

TEST(SignalBufferController, AReaderRacingTheStreamEndsWithTheWholeWindow) {
    const auto all = samples(20000);
    for (const SignalBufferConfiguration& configuration : {kRolling, kOneShot}) {
        SignalBufferController buffer(configuration);
        std::atomic<bool> done{false};
        std::thread stream([&] {
            for (const Sample& s : all) {
                buffer.append(s.value, s.time);
            }
            done = true;
        });
        std::size_t reads = 0;
        TimedSignalBuffer kept;
        // At least one read, however quickly the stream ends: on a busy machine it may finish before the first.
        do {
            const auto seen = buffer.snapshot();
            buffer.readInto(kept);
            // Whatever the moment, the window is a run of consecutive samples, in a fresh copy or a kept one.
            for (const TimedSignalBuffer* window : {seen.get(), &kept}) {
                for (std::size_t i = 1; i < window->values.size(); ++i) {
                    ASSERT_EQ(window->values[i], window->values[i - 1] + 1.0) << configuration.name;
                }
            }
            ++reads;
        } while (!done.load());
        stream.join();
        expectSame(*buffer.snapshot(), reference(configuration, all), configuration.name);
        buffer.readInto(kept);
        expectSame(kept, reference(configuration, all), configuration.name + ", kept copy");
        EXPECT_GT(reads, 0u);
    }
}
