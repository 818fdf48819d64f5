/*
 * Checks how a recorded wave is reduced to a pyramid of ever coarser levels, which chunks of it a
 * view picks, and how a chunk becomes pixel points. Most tests assemble a small wave by hand, run
 * createZ through build() and compare chunk bounds and kept samples with values worked out on
 * paper; the long random wave and the sweep over centres check properties instead. Chunk bounds
 * are inclusive positions in a level's own sample list, and sampleIndex() turns such a position
 * into an index of the wave, so the two must not be mixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "waveviewer/levels/Downsampler.h"

using wave_viewer::Chunk;
using wave_viewer::ChunkChoice;
using wave_viewer::Downsampler;
using wave_viewer::Level;
using wave_viewer::Levels;
using wave_viewer::Wave;
using wave_viewer::WaveRefusal;
using wave_viewer::WaveTimes;

namespace {

// The times are given as recorded; read back through wave.times they count from the origin, so
// 12.5 with origin 10 reads as 2.5. The sampling time is passed separately and not derived from
// the times, which lets a test state a period that does not match the spacing.
Wave makeWave(std::vector<double> times, std::vector<double> values, double samplingTime, double origin = 0.0) {
    Wave wave;
    wave.times = WaveTimes(LogColumn(std::move(times)), origin);
    wave.values = LogColumn(std::move(values));
    wave.samplingTime = samplingTime;
    return wave;
}

// Times start at 0, so the last one is (n - 1) * period: 50 samples of period 1 end at 49. With n
// = 0 both columns are empty.
Wave uniformWave(std::size_t n, double period, double value = 0.0) {
    std::vector<double> times(n);
    for (std::size_t i = 0; i < n; ++i) {
        times[i] = static_cast<double>(i) * period;
    }
    return makeWave(std::move(times), std::vector<double>(n, value), period);
}

// Builds with a level factor of 3, so each level's chunks span three times those of the level
// below.
Levels build(const Wave& wave, double chunkSpan, Downsampler* used = nullptr) {
    Downsampler downsampler(3.0, chunkSpan);
    wave_viewer::AxisAdapter x;
    wave_viewer::AxisAdapter y;
    Levels levels;
    downsampler.createZ(wave, &x, &y, levels);
    // Copied after createZ, because createZ changes the downsampler's chunkSpan; a copy taken
    // earlier would still hold the span it was constructed with.
    if (used != nullptr) {
        *used = downsampler;
    }
    return levels;
}

std::vector<std::size_t> chunkCounts(const Levels& levels) {
    std::vector<std::size_t> counts;
    for (const Level& level : levels) {
        counts.push_back(level.chunks.size());
    }
    return counts;
}

} // namespace

TEST(Downsampler, MakesOneChunkPerSpanUpToTheLastSampleOnEveryLevel) {
    // 96 samples 0.1 apart, the last at 9.5 S: 10 chunks of S, 4 of 3 S, 2 of 9 S.
    std::vector<double> times;
    // Dividing a whole number by 10 gives exact whole seconds, so samples 10, 20, 30 and so on sit
    // precisely on chunk edges and the expected bounds do not hang on rounding.
    for (int i = 0; i <= 95; ++i) {
        times.push_back(i / 10.0);
    }
    const Wave wave = makeWave(times, std::vector<double>(times.size(), 1.0), 0.1);
    // The zeros are only placeholders: build() overwrites the whole object.
    Downsampler used(0.0, 0.0);
    const Levels levels = build(wave, 1.0, &used);
    EXPECT_EQ(chunkCounts(levels), (std::vector<std::size_t>{10, 4, 2}));
    // The span left behind is that of the coarsest level: 1 * 3 * 3 = 9.
    EXPECT_DOUBLE_EQ(used.chunkSpan, 9.0);
    EXPECT_EQ(levels[0].samples, nullptr) << "level 0 views the wave itself";
    // neighbouring chunks share three samples
    EXPECT_EQ(levels[0].chunks[0], (Chunk{0, 10}));
    // The interval from 1 S to 2 S owns samples 10 to 19. The chunk adds two samples before them
    // and one after, hence 8 to 20, and so shares 8, 9 and 10 with chunk 0.
    EXPECT_EQ(levels[0].chunks[1], (Chunk{8, 20}));
    // Owns 90 to 95 and starts two earlier; nothing follows sample 95, so the end stays there.
    EXPECT_EQ(levels[0].chunks[9], (Chunk{88, 95}));

    // A wave that fits in three chunks has one level.
    EXPECT_EQ(chunkCounts(build(wave, 4.0)), (std::vector<std::size_t>{3}));
    // Two samples or fewer make no chunk at all.
    EXPECT_EQ(chunkCounts(build(uniformWave(2, 1.0), 0.1)), (std::vector<std::size_t>{0}));
    // An empty wave still yields a level, one that holds no chunks, so callers can read levels[0].
    EXPECT_EQ(chunkCounts(build(uniformWave(0, 1.0), 0.1)), (std::vector<std::size_t>{0}));
}

TEST(Downsampler, RepeatsTheChunkThatReachesOverAnEmptyInterval) {
    struct Case {
        const char* what;
        std::vector<double> times;
        double origin;
        // Expected bounds on level 0, one entry per interval of S, empty intervals included.
        std::vector<Chunk> chunks;
    };
    // In the first case nothing lies between 1 and 3. The next sample is number 3, so both empty
    // intervals get 3 - 2 = 1 up to 3, a line across the gap. In the last case the times count
    // from 10 and begin at 2.5; the intervals before that get the first two samples, as a single
    // point would draw no line.
    const Case cases[] = {
        {"a gap of 2.5 S", {0.0, 0.4, 0.8, 3.3, 3.6}, 0.0, {{0, 3}, {1, 3}, {1, 3}, {1, 4}}},
        {"second sample after S", {0.0, 1.5, 2.0, 2.5, 3.2}, 0.0, {{0, 1}, {0, 2}, {0, 4}, {2, 4}}},
        {"first sample after 2 S", {12.5, 12.7, 12.9, 13.1}, 10.0, {{0, 1}, {0, 1}, {0, 3}, {1, 3}}},
    };
    for (const Case& c : cases) {
        const Wave wave = makeWave(c.times, std::vector<double>(c.times.size(), 0.0), 0.1, c.origin);
        const Levels levels = build(wave, 1.0);
        ASSERT_FALSE(levels.empty()) << c.what;
        EXPECT_EQ(levels[0].chunks, c.chunks) << c.what;
    }
}

// A window contributes at most four samples, its first, lowest, highest and last, listed by index
// and without repeats. Four out of twelve is what shrinks a level to a third.
TEST(Downsampler, DecimationKeepsEachWindowsFirstExtremesAndLast) {
    // Samples 1 apart, chunks of 1: level 1 decimates windows of 4 x 3 = 12 samples.
    const std::size_t n = 48;
    std::vector<double> times(n);
    std::vector<double> values(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        times[i] = static_cast<double>(i);
    }
    values[2] = -5.0; // window 0..11: lowest at 2, highest at 5
    values[5] = 5.0;
    // With all values equal, the first sample counts as both lowest and highest, so only 12 and 23
    // remain.
    std::fill(values.begin() + 12, values.begin() + 24, 1.0); // window 12..23: flat, extremes at its first sample
    values[24] = -1.0;                                        // window 24..35: lowest first, highest last
    values[35] = 1.0;
    values[40] = 3.0; // window 36..47: highest after lowest
    values[38] = -3.0;
    const Levels levels = build(makeWave(times, values, 1.0), 1.0);
    ASSERT_GE(levels.size(), 2u);
    ASSERT_NE(levels[1].samples, nullptr);
    // The windows give 4, 2, 2 and 4 samples, twelve in all. In the last one 38 comes before 40
    // because the order follows the index, not the kind of extreme.
    EXPECT_EQ(*levels[1].samples, (std::vector<std::uint32_t>{0, 2, 5, 11, 12, 23, 24, 35, 36, 38, 40, 47}));
    EXPECT_EQ(levels[1].sampleCount, 12u);

    // Windows of one sample keep it: a period far below the spacing drops nothing, and the level shares its list.
    const Levels sparse = build(makeWave(times, values, 1e-6), 1.0);
    ASSERT_GE(sparse.size(), 2u);
    EXPECT_EQ(sparse[1].sampleCount, n);
    // Compares the pointers, not the contents: the level must refer to the very same list instead
    // of holding a copy.
    EXPECT_EQ(sparse[1].samples, sparse[0].samples);
}

TEST(Downsampler, PyramidOfALongRandomWaveKeepsItsShapeAndStaysSmall) {
    // The fixed seed repeats the generator's sequence on each run. The distributions may still
    // differ between standard libraries, so the checks below rest on properties and not on exact
    // samples.
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> jitter(0.0, 0.5);
    const std::size_t n = 200000;
    std::vector<double> times(n);
    std::vector<double> values(n);
    double value = 0.0;
    // The jitter stays below half a period, so times keep increasing as createZ demands. The pause
    // of 5000 periods lasts 5 s, which leaves several chunks of 0.667 s without a sample.
    for (std::size_t i = 0; i < n; ++i) {
        // a period of 1 ms with jitter and a long pause in the middle
        times[i] = (static_cast<double>(i) + jitter(random) + (i >= n / 2 ? 5000.0 : 0.0)) * 1e-3;
        value += step(random);
        values[i] = value;
    }
    const Wave wave = makeWave(times, values, 1e-3);
    const double span = 0.667;
    const Levels levels = build(wave, span);
    // The last time is near 205 s, which makes 308, 103, 35, 12, 4 and 2 chunks.
    ASSERT_GT(levels.size(), 4u);
    const double low = *std::min_element(values.begin(), values.end());
    const double high = *std::max_element(values.begin(), values.end());

    std::size_t indexCount = 0;
    double levelSpan = span;
    for (std::size_t l = 0; l < levels.size(); ++l, levelSpan *= 3.0) {
        const Level& level = levels[l];
        SCOPED_TRACE("level " + std::to_string(l));
        if (l > 0) {
            ASSERT_NE(level.samples, nullptr);
            // Level 0 needs no list of its own, so only the coarser levels count towards the
            // memory total.
            indexCount += level.samples->size();
            // about a third: a jittered window may hold a little fewer than 12 samples of the level below
            EXPECT_LE(static_cast<double>(level.sampleCount),
                      0.35 * static_cast<double>(levels[l - 1].sampleCount) + 4);
        }
        EXPECT_EQ(level.chunks.size(), static_cast<std::size_t>(std::floor(wave.times.back() / levelSpan)) + 1);
        // indices ascend; the first, last, lowest and highest sample survive
        double levelLow = std::numeric_limits<double>::infinity();
        double levelHigh = -levelLow;
        for (std::size_t p = 0; p < level.sampleCount; ++p) {
            if (p > 0) {
                ASSERT_LT(level.sampleIndex(p - 1), level.sampleIndex(p));
            }
            levelLow = std::min(levelLow, values[level.sampleIndex(p)]);
            levelHigh = std::max(levelHigh, values[level.sampleIndex(p)]);
        }
        EXPECT_EQ(level.sampleIndex(0), 0u);
        EXPECT_EQ(level.sampleIndex(level.sampleCount - 1), n - 1);
        // Exact equality is right here: decimation selects samples and never averages them, so the
        // extremes pass through unchanged.
        EXPECT_EQ(levelLow, low);
        EXPECT_EQ(levelHigh, high);
        // every sample lies in the chunk of its interval
        for (std::size_t p = 0; p < level.sampleCount; ++p) {
            // The interval comes from the sample's time, but the chunk's bounds are compared with
            // p, the position in this level's list.
            const auto k = static_cast<std::size_t>(std::floor(wave.times[level.sampleIndex(p)] / levelSpan));
            ASSERT_LT(k, level.chunks.size());
            ASSERT_GE(p, level.chunks[k].first);
            ASSERT_LE(p, level.chunks[k].last);
        }
    }
    // Building ends at the first level with three chunks or fewer, since a view can show three at
    // once.
    EXPECT_LE(levels.back().chunks.size(), 3u);
    // A third, a ninth and so on add up to half the samples; the 64 is slack for rounding on the
    // small levels.
    EXPECT_LT(indexCount, n / 2 + 64) << "the coarser levels hold at most half as many indices as samples";
}

TEST(Downsampler, RefusesWhatWouldMakeItLoopForeverOrExhaustMemory) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char* what;
        Wave wave;
        double chunkSpan;
        // A factor of 1 would keep 50 chunks on each level and 0.5 would double them, so the count
        // would never fall to three and building would not end.
        double factor;
        // A fragment that must occur in the refusal's text, which shows that the wave was refused
        // for the intended reason.
        const char* message;
    };
    const std::vector<double> v5(5, 0.0);
    const Case cases[] = {
        {"infinite time", makeWave({0, 1, 2, inf, inf}, v5, 1.0), 1.0, 3.0, "finite"},
        {"NaN time", makeWave({0, 1, nan, 3, 4}, v5, 1.0), 1.0, 3.0, "finite"},
        {"times going back", makeWave({0, 1, 2, 1.5, 4}, v5, 1.0), 1.0, 3.0, "do not increase"},
        {"times standing still", makeWave({0, 1, 1, 1, 4}, v5, 1.0), 1.0, 3.0, "do not increase"},
        {"period 0", makeWave({0, 1, 2, 3, 4}, v5, 0.0), 1.0, 3.0, "sampling period"},
        {"negative period", makeWave({0, 1, 2, 3, 4}, v5, -1.0), 1.0, 3.0, "sampling period"},
        {"chunk span 0", uniformWave(5, 1.0), 0.0, 3.0, "chunk span"},
        {"negative chunk span", uniformWave(5, 1.0), -2.0, 3.0, "chunk span"},
        {"NaN chunk span", uniformWave(5, 1.0), nan, 3.0, "chunk span"},
        {"infinite chunk span", uniformWave(5, 1.0), inf, 3.0, "chunk span"},
        {"tiny chunk span", uniformWave(5, 1.0), 1e-300, 3.0, "would make"},
        {"far last sample", makeWave({0, 1, 2, 3, 1e300}, v5, 1.0), 1.0, 3.0, "would make"},
        {"factor 1", uniformWave(50, 1.0), 1.0, 1.0, "above 1"},
        {"factor 0.5", uniformWave(50, 1.0), 1.0, 0.5, "above 1"},
        {"NaN factor", uniformWave(50, 1.0), 1.0, nan, "above 1"},
    };
    for (const Case& c : cases) {
        Downsampler downsampler(c.factor, c.chunkSpan);
        Levels levels;
        try {
            // The axes may be null, as the levels are made from times and values alone.
            downsampler.createZ(c.wave, nullptr, nullptr, levels);
            // Reached only when createZ returns normally. An exception of another type is not
            // caught here and fails the test.
            ADD_FAILURE() << c.what << ": no refusal";
        } catch (const WaveRefusal& refusal) {
            EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos)
                << c.what << ": " << refusal.what();
        }
    }
}

TEST(Downsampler, AllowsAsManyChunksAsSamplesPlusTheSlack) {
    // 5 samples up to time 68: 69 chunks of 1 are allowed (5 + 64), 70 are not.
    const std::vector<double> v5(5, 0.0);
    // Time 68.5 falls in interval 68, counted from 0, which makes 69 chunks although most of them
    // are empty.
    const Levels levels = build(makeWave({0, 1, 2, 3, 68.5}, v5, 1.0), 1.0);
    EXPECT_EQ(levels[0].chunks.size(), 69u);
    EXPECT_THROW(build(makeWave({0, 1, 2, 3, 69.5}, v5, 1.0), 1.0), WaveRefusal);
}

TEST(ChooseChunks, PicksTheLevelForTheZoomAndTheChunksAroundTheCentre) {
    // Chunk counts with their spans, as a recording up to 9.5 s in chunks of 1 s makes them.
    const auto levelsOf = [](std::vector<std::pair<std::size_t, double>> counts) {
        // Only chunk counts and spans are filled in; the choice needs neither samples nor chunk
        // bounds.
        Levels levels;
        for (const auto& [count, span] : counts) {
            Level level;
            level.chunks.resize(count);
            level.chunkSpan = span;
            levels.push_back(level);
        }
        return levels;
    };
    const Levels pyramid = levelsOf({{10, 1.0}, {4, 3.0}, {2, 9.0}});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    struct Case {
        const char* what;
        Levels levels;
        double zoom, centre;
        // A neighbour that does not exist is -1. Without any chunk, central is -1 too while chunk
        // stays 0.
        ChunkChoice choice; // level, chunk, left, central, right
    };
    // The level is the whole part of log3(1 / zoom), kept within the pyramid: 0.2 gives 1.46 and
    // so level 1, 0.1 gives 2.1 and so level 2. The chunk is the centre divided by the span: 4.75
    // / 3 = 1.58, chunk 1. On a coarsest level of two or three chunks the central one is chunk 1
    // wherever the centre lies, so the whole level shows.
    const Case cases[] = {
        {"zoom 1, middle", pyramid, 1.0, 4.75, {0, 4, 3, 4, 5}},
        {"zoom 5 shows level 0", pyramid, 5.0, 4.75, {0, 4, 3, 4, 5}},
        {"zoom 0.2 shows level 1", pyramid, 0.2, 4.75, {1, 1, 0, 1, 2}},
        {"zoom 0.3 shows level 1", pyramid, 0.3, 9.5, {1, 3, 2, 3, -1}},
        {"centre on a chunk's edge", pyramid, 1.0, 5.0, {0, 5, 4, 5, 6}},
        {"centre before the first sample", pyramid, 1.0, -3.0, {0, 0, -1, 0, 1}},
        {"centre after the last sample", pyramid, 1.0, 100.0, {0, 9, 8, 9, -1}},
        {"coarsest of two", pyramid, 0.1, 0.0, {2, 1, 0, 1, -1}},
        {"beyond the coarsest", pyramid, 1e-9, 9.0, {2, 1, 0, 1, -1}},
        {"zoom 0", pyramid, 0.0, 9.0, {2, 1, 0, 1, -1}},
        {"zoom NaN", pyramid, nan, 4.75, {0, 4, 3, 4, 5}},
        {"zoom infinite", pyramid, inf, 4.75, {0, 4, 3, 4, 5}},
        {"negative zoom", pyramid, -1.0, 4.75, {0, 4, 3, 4, 5}},
        {"centre NaN", pyramid, 1.0, nan, {0, 0, -1, 0, 1}},
        {"centre infinite", pyramid, 1.0, inf, {0, 9, 8, 9, -1}},
        {"a level without a span", levelsOf({{10, 0.0}, {2, 0.0}}), 1.0, 4.0, {0, 0, -1, 0, 1}},
        {"one level of three", levelsOf({{3, 1.0}}), 1.0, 0.0, {0, 1, 0, 1, 2}},
        {"one level of one", levelsOf({{1, 1.0}}), 1.0, 5.0, {0, 0, -1, 0, -1}},
        {"no chunk", levelsOf({{0, 1.0}}), 1.0, 5.0, {0, 0, -1, -1, -1}},
        {"no level", levelsOf({}), 1.0, 5.0, {0, 0, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const ChunkChoice choice = wave_viewer::chooseChunks(c.levels, 3.0, c.zoom, c.centre);
        EXPECT_EQ(choice, c.choice) << c.what << ": " << choice.level << " " << choice.chunk << " " << choice.left
                                    << " " << choice.central << " " << choice.right;
    }
}

TEST(ChooseChunks, TheChunksShownReachAChunkSpanEitherSideOfTheCentreAlongTheWholeRecording) {
    // Recordings that end just past a whole number of chunk spans of some level, and others: a chunk counted in
    // proportion to the recording's length lands a chunk late towards their end.
    for (const std::size_t samples : {std::size_t{903}, std::size_t{950}, std::size_t{2710}, std::size_t{2702}}) {
        const Wave wave = uniformWave(samples, 0.01);
        const Levels levels = build(wave, 1.0);
        ASSERT_GE(levels.size(), 3u);
        const double end = wave.times.back();
        // Leaves out the coarsest level, whose few chunks are all shown regardless of the centre.
        for (std::size_t l = 0; l + 1 < levels.size(); ++l) {
            const Level& level = levels[l];
            // Slightly below the power of three, so that rounding cannot tip the choice to a
            // neighbouring level: l = 1 gives 0.3.
            const double zoom = std::pow(3.0, -static_cast<double>(l)) * 0.9;
            // Counts the centres that fall short and keeps the text of the first, so a fault
            // yields one message per level and not thousands.
            int short_ = 0;
            std::string first;
            for (int step = 0; step * 0.01 <= end; ++step) {
                const double centre = step * 0.01;
                const ChunkChoice choice = wave_viewer::chooseChunks(levels, 3.0, zoom, centre);
                ASSERT_EQ(choice.level, static_cast<int>(l));
                // At either end of the recording a neighbour is missing and the central chunk is
                // the outermost.
                const int leftmost = choice.left >= 0 ? choice.left : choice.central;
                const int rightmost = choice.right >= 0 ? choice.right : choice.central;
                const double from =
                    wave.times[level.sampleIndex(level.chunks[static_cast<std::size_t>(leftmost)].first)];
                const double to = wave.times[level.sampleIndex(level.chunks[static_cast<std::size_t>(rightmost)].last)];
                // The wanted range is cut to the recording, since nothing can be shown outside it.
                // Elsewhere three chunks suffice: centre 4.75 with span 1 shows chunks 3 to 5,
                // covering 3 to 6, and needs 3.75 to 5.75.
                if (from > std::max(centre - level.chunkSpan, 0.0) || to < std::min(centre + level.chunkSpan, end)) {
                    if (short_++ == 0) {
                        first = "centre " + std::to_string(centre) + " shows " + std::to_string(from) + " to " +
                                std::to_string(to);
                    }
                }
            }
            EXPECT_EQ(short_, 0) << samples << " samples, level " << l << " of span " << level.chunkSpan
                                 << "; the first: " << first;
        }
    }
}

TEST(ChunkPoints, MapsTheChunksSamplesToPixelsFromTheChunksFirstPoint) {
    std::vector<double> times;
    std::vector<double> values;
    for (int i = 0; i < 48; ++i) {
        // Offset by the origin given below, so sample i has the relative time i and belongs at
        // pixel 10 * i.
        times.push_back(100.0 + i);
        values.push_back(i % 5 == 0 ? -2.0 : 0.5 * i);
    }
    const Wave wave = makeWave(times, values, 1.0, 100.0);
    wave_viewer::AxisAdapter x;
    x.scale = 10.0;
    wave_viewer::AxisAdapter y;
    y.inverted = true;
    // Set together with inverted; the two do not cancel out, and the expected result is -4 times
    // the value.
    y.negate = true;
    y.scale = 4.0;
    Downsampler downsampler(3.0, 1.0);
    Levels levels;
    downsampler.createZ(wave, &x, &y, levels);
    // Level 0 reads the wave directly and level 1 goes through a decimated list, so both ways of
    // finding a sample are covered.
    for (std::size_t l = 0; l < 2; ++l) {
        const Level& level = levels[l];
        // A middle chunk starts well after time 0, so a missing originX would show. On level 0 it
        // is chunk 24, samples 22 to 25, with originX 220.
        const std::size_t k = level.chunks.size() / 2;
        const wave_viewer::ChunkPoints points = wave_viewer::chunkPoints(wave, level, k, x, y);
        const Chunk range = level.chunks[k];
        // Both bounds are inclusive, hence the + 1. The size checks stop the test before the loop
        // could read past the end of ys.
        ASSERT_EQ(points.xs.size(), range.last - range.first + 1);
        ASSERT_EQ(points.ys.size(), points.xs.size());
        EXPECT_EQ(points.originX, 10.0 * wave.times[level.sampleIndex(range.first)]);
        for (std::size_t j = 0; j < points.xs.size(); ++j) {
            const std::size_t i = level.sampleIndex(range.first + j);
            EXPECT_DOUBLE_EQ(points.originX + points.xs[j], 10.0 * static_cast<double>(i));
            EXPECT_DOUBLE_EQ(points.ys[j], -4.0 * values[i]);
        }
    }
}
