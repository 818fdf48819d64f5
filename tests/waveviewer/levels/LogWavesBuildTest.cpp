#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/system/FinishingThreads.h"
#include "model/resources/Log.h"
#include "support/HeldPages.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/LogWavesBuild.h"

namespace {

using namespace std::chrono_literals;
using ostrel_test::HeldPages;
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

// ---- Pages that come as a disk that stalls gives them ----

constexpr std::size_t kSignals = 4;
// Records of a time and four values, 40 bytes: about a hundred to a page, as a log of four signals lies in its file.
constexpr std::size_t kStride = 8 * (1 + kSignals);
constexpr std::size_t kRecords = 200000;

// The records as a log's file holds them: the time, then each signal's value.
std::vector<unsigned char> recordBytes() {
    std::vector<unsigned char> bytes(kRecords * kStride);
    for (std::size_t r = 0; r < kRecords; ++r) {
        double record[1 + kSignals];
        record[0] = 1e-3 * static_cast<double>(r);
        for (std::size_t s = 0; s < kSignals; ++s) {
            record[1 + s] = std::sin(1e-3 * static_cast<double>(r * (s + 1)));
        }
        std::memcpy(bytes.data() + r * kStride, record, sizeof record);
    }
    return bytes;
}

// A log whose columns view the held pages, as a log read in place views its mapped file.
Log logOn(const std::shared_ptr<HeldPages>& pages) {
    Log log;
    const LogColumn times(pages, pages->data(), kRecords, kStride);
    for (std::size_t s = 0; s < kSignals; ++s) {
        log.signals.push_back(
            {"s" + std::to_string(s), "", times, LogColumn(pages, pages->data() + 8 * (1 + s), kRecords, kStride)});
    }
    log.updateTiming();
    return log;
}

bool within(const std::function<bool()>& condition) {
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// Pages a worker stopped while it waited for one may still read: the one it waited for, and the one its record runs
// on into.
constexpr std::size_t kPagesAfterTheStop = 2;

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
        // Gone before it finished: its workers are asked to stop, and end off this thread.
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

// The build is let go, and the log with it, while its worker waits for a page partway through the levels' pass: the
// build goes at once; the worker, once its page comes, reads no further and ends, and what it read goes with it.
TEST(LogWavesBuild, ABuildLetGoWaitsForNoPageAndItsWorkerReadsOnNoFurther) {
    std::string whyNot;
    const std::shared_ptr<HeldPages> pages = HeldPages::make(recordBytes(), whyNot);
    if (!pages) {
        GTEST_SKIP() << whyNot;
    }
    const std::size_t total = pages->size() / HeldPages::pageSize();
    // A third of the pages come; the log's first and last times among them.
    pages->give(total / 3);
    auto log = std::make_unique<Log>(logOn(pages));
    auto build = std::make_unique<LogWavesBuild>(*log, recipeFor(*log), 1);
    ASSERT_TRUE(pages->waitUntilHeld()) << "the worker asked for no page past those given";
    const std::size_t before = pages->given();

    auto gone = std::async(std::launch::async, [&] {
        build.reset();
        log.reset();
    });
    const bool returned = gone.wait_for(10s) == std::future_status::ready;
    // The disk gives what is asked for from now on, as fast as it goes.
    pages->giveAll();
    gone.get();
    EXPECT_TRUE(returned) << "letting the build go waited for the page its worker waits for";
    ASSERT_TRUE(within([] { return finishing_threads::running() == 0; })) << "the worker never ended";
    EXPECT_EQ(pages.use_count(), 1) << "what the worker read outlived it";
    EXPECT_LE(pages->given() - before, kPagesAfterTheStop) << "the stopped worker read on, of " << total << " pages";
}

// The records of the tables of extremes, made from pages the system took back after the pass: stopped while a page is
// waited for, the making reads no further once it comes.
TEST(LogWavesBuild, RecordsOfTheExtremesStoppedReadOnNoFurther) {
    std::string whyNot;
    const std::shared_ptr<HeldPages> pages = HeldPages::make(recordBytes(), whyNot);
    if (!pages) {
        GTEST_SKIP() << whyNot;
    }
    const std::size_t total = pages->size() / HeldPages::pageSize();
    pages->giveAll();
    const Log log = logOn(pages);
    std::vector<wave_viewer::PreparedWave> prepared = wave_viewer::prepareWaves(log, {&log.signals[0]}, recipeFor(log));
    ASSERT_FALSE(prepared[0].refusal);
    pages->holdAll();
    pages->dropAll();
    pages->give(total / 3);
    wave_viewer::BuildControl control;
    wave_viewer::ValueExtremes::RecordsFill fill = prepared[0].extremes.recordsFill(log.signals[0].values);
    std::thread making([&] { fill.run(&control); });
    ASSERT_TRUE(pages->waitUntilHeld()) << "the records asked for no page past those given";
    const std::size_t before = pages->given();
    control.stop();
    pages->giveAll();
    making.join();
    EXPECT_FALSE(prepared[0].extremes.hasRecords()) << "the records were made whole after the stop";
    EXPECT_LE(pages->given() - before, kPagesAfterTheStop) << "the stopped making read on, of " << total << " pages";
}
