#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "model/resources/Log.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/LogWavesBuild.h"

namespace {

using wave_viewer::LogWavesBuild;
using wave_viewer::PreparedWave;
using wave_viewer::WaveRecipe;

// `count` signals of `samples` samples on one time column; signal s is a sine of its own speed, and with
// `brokenSignal` that signal holds a NaN time of its own (its times are a column of their own).
std::unique_ptr<Log> sineLog(std::size_t count, std::size_t samples, std::size_t brokenSignal = SIZE_MAX) {
    std::vector<double> times(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        times[i] = static_cast<double>(i) * 1e-3;
    }
    auto log = std::make_unique<Log>();
    const LogColumn timeColumn(times);
    for (std::size_t s = 0; s < count; ++s) {
        std::vector<double> values(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            values[i] = std::sin(static_cast<double>(i) * 0.001 * static_cast<double>(s + 1)) + static_cast<double>(s);
        }
        LogColumn signalTimes = timeColumn;
        if (s == brokenSignal) {
            std::vector<double> broken = times;
            broken[samples / 2] = std::nan("");
            signalTimes = LogColumn(std::move(broken));
        }
        log->signals.push_back({"s" + std::to_string(s), "V", signalTimes, LogColumn(std::move(values))});
    }
    log->updateTiming();
    return log;
}

WaveRecipe recipeFor(const Log& log) {
    WaveRecipe recipe;
    recipe.canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    recipe.chunkSpan = wave_viewer::logChunkSpan(log, 30000.0, 3.0);
    recipe.xAxis = wave_viewer::makeTimeAxis(recipe.canvas, recipe.chunkSpan, 1.1, 3.0, log.duration);
    return recipe;
}

void expectSame(const PreparedWave& a, const PreparedWave& b) {
    ASSERT_EQ(a.refusal, b.refusal);
    if (a.refusal) {
        return;
    }
    EXPECT_EQ(a.yAxis->min, b.yAxis->min);
    EXPECT_EQ(a.yAxis->max, b.yAxis->max);
    EXPECT_EQ(a.downsampler->chunkSpan, b.downsampler->chunkSpan);
    ASSERT_EQ(a.levels.size(), b.levels.size());
    for (std::size_t l = 0; l < a.levels.size(); ++l) {
        EXPECT_EQ(a.levels[l].sampleCount, b.levels[l].sampleCount);
        EXPECT_EQ(a.levels[l].chunks, b.levels[l].chunks);
        for (std::size_t p = 0; p < a.levels[l].sampleCount; ++p) {
            ASSERT_EQ(a.levels[l].sampleIndex(p), b.levels[l].sampleIndex(p)) << "level " << l << ", position " << p;
        }
    }
}

} // namespace

TEST(LogWavesBuild, WorkersPrepareEverySignalAsThisThreadWouldInTheLogsOrderWithItsRefusals) {
    const auto log = sineLog(6, 300000, 4);
    const WaveRecipe recipe = recipeFor(*log);
    for (const unsigned threads : {1u, 3u, 16u}) {
        LogWavesBuild build(*log, recipe, threads);
        EXPECT_EQ(build.signalCount(), 6u);
        double before = 0.0;
        while (!build.isFinished()) {
            const double now = build.fraction();
            EXPECT_GE(now, before);
            EXPECT_LE(now, 1.0); // the build may finish between the two looks
            before = now;
            std::this_thread::yield();
        }
        EXPECT_EQ(build.fraction(), 1.0);
        std::vector<PreparedWave> waves = build.take();
        ASSERT_EQ(waves.size(), 6u);
        for (std::size_t s = 0; s < 6; ++s) {
            expectSame(waves[s], wave_viewer::prepareWave(*log, log->signals[s], recipe));
        }
        ASSERT_TRUE(waves[4].refusal);
        EXPECT_NE(waves[4].refusal->find("every sample time must be a finite number"), std::string::npos);
        EXPECT_FALSE(waves[3].refusal);
        // Taken, the waves find their extremes; the workers go on making the records that spare the reading of a
        // run's ends, which then come in without the build being asked for anything.
        const auto recorded = [&] {
            for (std::size_t s = 0; s < 6; ++s) {
                if (!waves[s].refusal && !waves[s].extremes.hasRecords()) {
                    return false;
                }
            }
            return true;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!recorded() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(recorded());
        EXPECT_EQ(build.take().size(), 0u) << "the waves are taken once";
        EXPECT_TRUE(build.isFinished());
    }
}

TEST(LogWavesBuild, ALogWithoutSignalsIsFinishedAtOnceAndABuildLetGoMidWayStopsItsWorkers) {
    const Log empty;
    LogWavesBuild none(empty, recipeFor(empty));
    EXPECT_TRUE(none.isFinished());
    EXPECT_EQ(none.fraction(), 1.0);
    EXPECT_TRUE(none.take().empty());

    const auto log = sineLog(4, 2000000);
    for (int round = 0; round < 3; ++round) {
        auto build = std::make_unique<LogWavesBuild>(*log, recipeFor(*log), 2);
        // Gone before it finished: its workers are asked to stop and joined.
        build.reset();
    }
    // Taking before the end gives nothing and leaves the build going.
    LogWavesBuild build(*log, recipeFor(*log), 2);
    if (!build.isFinished()) {
        EXPECT_TRUE(build.take().empty());
    }
    while (!build.isFinished()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(build.take().size(), 4u);
}
