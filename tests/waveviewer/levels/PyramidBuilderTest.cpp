/*
 * Checks the pyramid that Downsampler::createZ builds against a slow reference with the same wave,
 * factor and starting chunk span. The reference starts from the whole wave and alternates two
 * steps, cutting a level into chunks and thinning it into the next one, until a level has three
 * chunks or fewer. Both pyramids must agree exactly in kept sample indices, chunks and spans. One
 * seeded generator feeds the random cases, so their order in the table decides the data each one
 * gets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "waveviewer/levels/Downsampler.h"

using wave_viewer::Chunk;
using wave_viewer::Downsampler;
using wave_viewer::Level;
using wave_viewer::Levels;
using wave_viewer::Wave;
using wave_viewer::WaveTimes;

namespace {

// The pyramid as the definition reads, level by level: each level's chunks found by walking its sample times, and the
// level above decimated from it by walking it again.
class LevelByLevel {
public:
    // Keeps a reference to the wave, so the wave must outlive this object.
    LevelByLevel(const Wave& wave, double factor, double chunkSpan) : wave_(wave), factor_(factor), span_(chunkSpan) {}

    // Adds levels while the newest has more than three chunks. With 12 samples 0.5 s apart and a
    // span of 0.9, the first level has seven chunks. The next keeps three samples, has three
    // chunks at span 2.7, and ends the loop.
    Levels build() {
        Levels levels;
        const std::size_t n = wave_.size();
        levels.push_back(Level{nullptr, n, {}});
        chunk(levels.back());
        double samplingTime = wave_.samplingTime;
        while (levels.back().chunks.size() > 3) {
            span_ *= factor_;
            samplingTime *= factor_;
            // This refers to an element of levels, so it is read only before the push_back below,
            // which may move the elements.
            const Level& previous = levels.back();
            Level next;
            next.samples = decimate(previous, 4.0 * samplingTime);
            next.sampleCount = next.samples->size();
            // Thinning only drops samples, so an equal count means the same samples. The level
            // then shares the list of the one below, which is null when that one is the whole
            // wave.
            if (next.sampleCount == previous.sampleCount) {
                next.samples = previous.samples;
            }
            levels.push_back(std::move(next));
            chunk(levels.back());
        }
        return levels;
    }
    // After build() this is the span of the top level, since each new level multiplies it by the
    // factor.
    double span() const { return span_; }

private:
    double time(const Level& level, std::size_t p) const { return wave_.times[level.sampleIndex(p)]; }

    // Closes chunk k at the first sample at or past k spans. With times 0.125 apart and a span of
    // 0.25, the chunks are 0 to 2, 0 to 4, 2 to 6, 4 to 8 and so on, each sharing samples with its
    // neighbour. Levels of two samples or fewer get no chunks.
    void chunk(Level& level) const {
        level.chunkSpan = span_;
        const std::size_t n = level.sampleCount;
        if (n <= 2) {
            return;
        }
        // A gap in the times yields a chunk for each boundary inside it, so the count needs a cap
        // that does not depend on the times.
        const std::size_t limit = n + Downsampler::CHUNK_SLACK;
        std::size_t s = 0;
        std::size_t p = 0;
        for (std::size_t k = 1;; ++k) {
            const double boundary = static_cast<double>(k) * span_;
            std::size_t e = p + 1;
            while (e < n && !(time(level, e) >= boundary)) {
                ++e;
            }
            level.chunks.push_back(
                Chunk{static_cast<std::uint32_t>(std::min(s, n - 1)), static_cast<std::uint32_t>(std::min(e, n - 1))});
            if (e == n || level.chunks.size() >= limit) {
                break;
            }
            // The next chunk starts two samples before the end of this one, or at 0 where the
            // subtraction would wrap. The search resumes at e itself, because that sample may lie
            // past the next boundary too.
            s = e >= 2 ? e - 2 : 0;
            p = e - 1;
        }
    }

    // Keeps one to four samples per window: the first, the lowest and highest in time order, and
    // the last, none of them twice. Twelve samples 0.5 s apart with values 0, 1, 2 repeating fall
    // into one window of 6 s, which keeps samples 0, 2 and 11.
    std::shared_ptr<const std::vector<std::uint32_t>> decimate(const Level& level, double window) const {
        auto kept = std::make_shared<std::vector<std::uint32_t>>();
        // Stores indices into the wave rather than positions in this level, so a higher level
        // reads the wave directly.
        const auto keep = [&](std::size_t p) { kept->push_back(static_cast<std::uint32_t>(level.sampleIndex(p))); };
        const std::size_t n = level.sampleCount;
        for (std::size_t i = 0; i < n;) {
            const double end = time(level, i) + window;
            std::size_t j = i + 1;
            while (j < n && !(time(level, j) >= end)) {
                ++j;
            }
            const std::size_t last = j - 1;
            std::size_t highest = i;
            std::size_t lowest = i;
            for (std::size_t p = i + 1; p <= last; ++p) {
                const double value = wave_.values[level.sampleIndex(p)];
                // Strict comparisons keep the first of equal values and pass over NaN. If the
                // window starts with NaN, nothing replaces it, and only the first and last samples
                // stay.
                if (value > wave_.values[level.sampleIndex(highest)]) {
                    highest = p;
                }
                if (value < wave_.values[level.sampleIndex(lowest)]) {
                    lowest = p;
                }
            }
            keep(i);
            if (last != i) {
                const std::size_t a = std::min(highest, lowest);
                const std::size_t b = std::max(highest, lowest);
                if (a != i) {
                    keep(a);
                }
                if (b != a) {
                    keep(b);
                }
                if (last != b) {
                    keep(last);
                }
            }
            i = j;
        }
        return kept;
    }

    const Wave& wave_;
    double factor_;
    double span_;
};

Wave sampledWave(std::vector<double> times, std::vector<double> values, double samplingTime) {
    Wave wave;
    wave.times = WaveTimes(LogColumn(std::move(times)), 0.0);
    wave.values = LogColumn(std::move(values));
    wave.samplingTime = samplingTime;
    return wave;
}

// Resolves each position to its index in the wave, so levels compare alike whether or not they
// hold a list of their own.
std::vector<std::uint32_t> indicesOf(const Level& level) {
    std::vector<std::uint32_t> indices;
    for (std::size_t p = 0; p < level.sampleCount; ++p) {
        indices.push_back(static_cast<std::uint32_t>(level.sampleIndex(p)));
    }
    return indices;
}

} // namespace

// The levels are built as the samples pass, every level at once; they must be the very levels that walking the wave
// level by level gives, whatever the times and values: regular or jittered times, gaps that span many chunks, times
// on the chunk boundaries, flat stretches, values that are not numbers or infinite, and waves of a few samples.
TEST(PyramidBuilder, BuildsTheLevelsThatALevelByLevelWalkBuilds) {
    constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
    constexpr double INF = std::numeric_limits<double>::infinity();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        std::string name;
        std::size_t n;
        double chunkSpan;
        // time and value of sample i
        std::function<double(std::size_t)> time;
        std::function<double(std::size_t)> value;
    };
    const std::vector<Case> cases = {
        {"regular noise", 200000, 0.37, [](std::size_t i) { return static_cast<double>(i) * 1e-3; },
         [&](std::size_t) { return unit(random); }},
        {"jittered times", 50000, 1.3,
         [&](std::size_t i) { return static_cast<double>(i) * 0.01 + unit(random) * 0.009; },
         [](std::size_t i) { return std::sin(static_cast<double>(i) * 0.01); }},
        {"gaps of many chunks", 30000, 0.05,
         [](std::size_t i) {
             // At a span of 0.05 the jump of 40 s crosses about 800 boundaries, and the one of 7 s
             // about 140.
             return static_cast<double>(i) * 1e-3 + (i >= 10000 ? 40.0 : 0.0) + (i >= 20000 ? 7.0 : 0.0);
         },
         [](std::size_t i) { return static_cast<double>(i % 17); }},
        {"times on the boundaries", 20000, 0.25, [](std::size_t i) { return static_cast<double>(i) * 0.125; },
         [](std::size_t i) { return static_cast<double>((i * 7919) % 13); }},
        {"flat", 40000, 0.2, [](std::size_t i) { return static_cast<double>(i) * 1e-3; },
         [](std::size_t) { return 2.5; }},
        {"not numbers and infinities", 60000, 0.3, [](std::size_t i) { return static_cast<double>(i) * 1e-3; },
         [&](std::size_t i) {
             const double r = unit(random);
             return i % 500 == 0 ? NAN_VALUE : r < 0.01 ? INF : r < 0.02 ? -INF : r;
         }},
        {"starts with a value that is not a number", 9000, 0.1,
         [](std::size_t i) { return static_cast<double>(i) * 1e-3; },
         [](std::size_t i) { return i == 0 ? NAN_VALUE : static_cast<double>(i % 5); }},
        {"three samples", 3, 0.4, [](std::size_t i) { return static_cast<double>(i); },
         [](std::size_t i) { return static_cast<double>(i); }},
        {"a dozen samples", 12, 0.9, [](std::size_t i) { return static_cast<double>(i) * 0.5; },
         [](std::size_t i) { return static_cast<double>(i % 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> times(c.n);
        std::vector<double> values(c.n);
        // Each function is called once per sample, because those that draw random numbers would
        // answer differently a second time.
        for (std::size_t i = 0; i < c.n; ++i) {
            times[i] = c.time(i);
            values[i] = c.value(i);
        }
        // The mean period, which needs at least two samples. Gaps stretch it: the case with gaps
        // has samples 1 ms apart but a mean of about 2.6 ms.
        const double samplingTime = (times.back() - times.front()) / static_cast<double>(c.n - 1);
        const Wave wave = sampledWave(times, values, samplingTime);
        LevelByLevel reference(wave, 3.0, c.chunkSpan);
        const Levels expected = reference.build();

        Downsampler downsampler(3.0, c.chunkSpan);
        Levels levels;
        downsampler.createZ(wave, nullptr, nullptr, levels);

        // Stops here on a mismatch, since the loop below indexes both pyramids by the same level.
        ASSERT_EQ(levels.size(), expected.size());
        EXPECT_EQ(downsampler.chunkSpan, reference.span());
        for (std::size_t l = 0; l < levels.size(); ++l) {
            SCOPED_TRACE("level " + std::to_string(l));
            EXPECT_EQ(levels[l].sampleCount, expected[l].sampleCount);
            EXPECT_EQ(indicesOf(levels[l]), indicesOf(expected[l]));
            EXPECT_EQ(levels[l].chunks, expected[l].chunks);
            EXPECT_EQ(levels[l].chunkSpan, expected[l].chunkSpan);
            EXPECT_EQ(levels[l].samples == nullptr, expected[l].samples == nullptr);
        }
    }
}
