/*
 * Makes logs in memory and takes them along the path to a drawable wave. The chunk span comes from
 * the log's period and signal count and sizes the time axis; makeWave views a signal's columns
 * with times starting at 0; the value axis is fitted to the values. The last test joins these
 * steps and has the downsampler build its levels from them, using the same chunk span as the axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "waveviewer/LogWaves.h"

namespace {

// A log whose signals all view one time column, as a log read from a file does.
Log makeLog(std::size_t signalCount, std::size_t samples, double period, double firstTime = 0.0) {
    std::vector<double> times(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        times[i] = firstTime + static_cast<double>(i) * period;
    }
    // Made once and then given to every signal, so they have their times in common.
    const LogColumn timeColumn(std::move(times));
    Log log;
    for (std::size_t s = 0; s < signalCount; ++s) {
        std::vector<double> values(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            values[i] = static_cast<double>(s) + std::sin(static_cast<double>(i));
        }
        log.signals.push_back({"s" + std::to_string(s), "V", timeColumn, LogColumn(std::move(values))});
    }
    // Comes after the signals are in place: the tests read log.duration, which nothing else here
    // sets.
    log.updateTiming();
    return log;
}

} // namespace

TEST(LogWaves, ChunkSpanAndTimeAxisFollowTheLogsPeriodAndSignalCount) {
    const auto canvas = std::make_shared<wave_viewer::Canvas>();
    struct Case {
        std::size_t signals;
        double chunkSpan, xMax, xScale;
    };
    // For one signal, 30000 samples of 1 ms divided by 3 make 10 s; four signals share that,
    // leaving 2.5 s each. The axis ends at 1.1 / 3 of the chunk span, 2.5 * 1.1 / 3 = 0.9167, and
    // the scale is 3840 divided by that end.
    const Case cases[] = {
        {1, 10.0, 11.0 / 3.0, 3840.0 / (11.0 / 3.0)},
        {4, 2.5, 0.91666666666666663, 4189.0909090909090},
    };
    for (const Case& c : cases) {
        const Log log = makeLog(c.signals, 101, 1e-3);
        const double chunkSpan = wave_viewer::logChunkSpan(log, 30000.0, 3.0);
        EXPECT_NEAR(chunkSpan, c.chunkSpan, 1e-12);
        const auto axis = wave_viewer::makeTimeAxis(canvas, chunkSpan, 1.1, 3.0, log.duration);
        EXPECT_EQ(axis->canvas, canvas);
        EXPECT_NEAR(axis->max, c.xMax, 1e-12);
        EXPECT_NEAR(axis->scale, c.xScale, 1e-6);
        EXPECT_EQ(axis->min, 0.0);
        EXPECT_EQ(axis->dataMin, 0.0);
        // 101 samples enclose 100 periods of 1 ms, hence 0.1 s and not 0.101 s.
        EXPECT_NEAR(axis->dataMax, 0.1, 1e-12);
        EXPECT_EQ(axis->unit, "s");
        EXPECT_FALSE(axis->inverted);
        EXPECT_NEAR(axis->toValue(axis->toPixel(0.0375)), 0.0375, 1e-15);
    }
    // Degenerate logs: no signal, or too few samples for a period.
    EXPECT_EQ(wave_viewer::logChunkSpan(Log{}, 30000.0, 3.0), 0.0);
    EXPECT_EQ(wave_viewer::logChunkSpan(makeLog(2, 1, 1e-3), 30000.0, 3.0), 0.0);
    // A chunk span of 0 must not lead to a division by 0: the scale is then the one for an axis
    // ending at 1.
    EXPECT_EQ(wave_viewer::makeTimeAxis(canvas, 0.0, 1.1, 3.0, 0.0)->scale, 3840.0);
}

TEST(LogWaves, WavesViewTheLogsColumnsAndStartAtZero) {
    // The log starts at 12.5 s, so a wave that failed to subtract its origin would show up in the
    // checks of the first and last time.
    const Log log = makeLog(3, 50, 0.5, 12.5);
    const LogSignal& signal = log.signals[1];
    const auto wave = wave_viewer::makeWave(log, signal);
    // Equal addresses prove that the wave reads the log's own memory. The shift to 0 therefore
    // happens on reading and leaves the recorded times as they are.
    EXPECT_EQ(wave->times.recorded().data(), signal.times.data()) << "no time is copied";
    EXPECT_EQ(wave->values.data(), signal.values.data()) << "no value is copied";
    EXPECT_EQ(wave->size(), 50u);
    EXPECT_EQ(wave->times.front(), 0.0);
    EXPECT_EQ(wave->times.back(), log.duration);
    EXPECT_EQ(wave->samplingTime, 0.5);
    EXPECT_EQ(wave->unit, "V");
    // every signal shares the first signal's origin, so the lanes line up
    EXPECT_EQ(wave_viewer::makeWave(log, log.signals[2])->times.origin(), 12.5);
    EXPECT_EQ(wave_viewer::logTimeOrigin(Log{}), 0.0);
}

TEST(LogWaves, ValueAxisSpansTheFiniteValuesOnTheCanvasHeight) {
    const auto canvas = std::make_shared<wave_viewer::Canvas>();
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        LogColumn values;
        double min, max, scale;
    };
    // The scale is 150 divided by the range: -2 to 3 gives 150 / 5 = 30, and -1 to 1 gives 75. NaN
    // and infinities are passed over, and a column without any finite value falls back to 0 to 1.
    const Case cases[] = {
        {{-2.0, 1.0, 3.0}, -2.0, 3.0, 30.0},
        {{4.0, 4.0, 4.0}, 4.0, 4.0, 150.0}, // flat: the height itself
        {{}, 0.0, 1.0, 150.0},
        {{nan, nan}, 0.0, 1.0, 150.0},
        {{nan, 1.0, inf, -1.0, -inf}, -1.0, 1.0, 75.0},
    };
    for (const Case& c : cases) {
        const auto axis = wave_viewer::makeValueAxis(canvas, c.values);
        EXPECT_EQ(axis->min, c.min);
        EXPECT_EQ(axis->dataMin, c.min);
        EXPECT_EQ(axis->max, c.max);
        EXPECT_EQ(axis->dataMax, c.max);
        EXPECT_DOUBLE_EQ(axis->scale, c.scale);
        EXPECT_TRUE(axis->inverted);
        EXPECT_TRUE(axis->negate);
        // The axis turns the sign: at scale 30 the value 2 lies at pixel -60, and toValue has to
        // undo that.
        EXPECT_EQ(axis->toPixel(2.0), -2.0 * c.scale);
        EXPECT_DOUBLE_EQ(axis->toValue(axis->toPixel(-0.75)), -0.75);
    }
}

TEST(LogWaves, AWholeLogBecomesAPyramidOfFewChunksPerLevel) {
    // 15 signals of 20000 samples: about 667 samples per chunk.
    const Log log = makeLog(15, 20000, 1e-3, 1700000000.0);
    const auto canvas = std::make_shared<wave_viewer::Canvas>();
    // With 15 signals a chunk spans 30000 * 0.001 / 3 / 15 = 0.667 s.
    const double chunkSpan = wave_viewer::logChunkSpan(log, 30000.0, 3.0);
    const auto xAxis = wave_viewer::makeTimeAxis(canvas, chunkSpan, 1.1, 3.0, log.duration);
    const auto wave = wave_viewer::makeWave(log, log.signals[0]);
    const auto yAxis = wave_viewer::makeValueAxis(canvas, wave->values);
    wave_viewer::Downsampler downsampler(3.0, chunkSpan);
    wave_viewer::Levels levels;
    // Fills the levels from the finest to the coarsest; the axes are lent as plain pointers and
    // stay owned by the test.
    downsampler.createZ(*wave, xAxis.get(), yAxis.get(), levels);
    // Without the move to 0 the chunks from time 0 up to 1.7e9 s would be refused (or, unbounded, fill the memory).
    ASSERT_EQ(levels.size(), 4u);
    // 19.999 s over 0.667 s is just under 30, so the floor is 29 and the first level has 30
    // chunks.
    EXPECT_EQ(levels[0].chunks.size(), static_cast<std::size_t>(std::floor(log.duration / chunkSpan)) + 1);
    EXPECT_LE(levels.back().chunks.size(), 3u);
}
