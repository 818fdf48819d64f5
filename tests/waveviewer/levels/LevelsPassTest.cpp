#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/resources/Log.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/LogWavesBuild.h"
#include "waveviewer/levels/ValueExtremes.h"

using wave_viewer::Levels;
using wave_viewer::PreparedWave;
using wave_viewer::ValueExtremes;
using wave_viewer::WaveRecipe;

namespace levels_pass_test {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Records as a log file holds them, in one block of memory: the time, then one value per signal. The signals' columns
// view it a record apart, as those of a mapped log file do, starting at an odd byte as a file's records may.
struct Records {
    std::shared_ptr<std::vector<unsigned char>> bytes;
    std::size_t signals = 0;
    std::size_t count = 0;
    static constexpr std::size_t OFFSET = 3;

    LogColumn column(std::size_t field) const {
        const std::size_t stride = 8 * (signals + 1);
        return LogColumn(bytes, bytes->data() + OFFSET + 8 * field, count, stride);
    }
};

Records recordsOf(const std::vector<double>& times, const std::vector<std::vector<double>>& values) {
    Records records;
    records.signals = values.size();
    records.count = times.size();
    records.bytes =
        std::make_shared<std::vector<unsigned char>>(Records::OFFSET + 8 * (records.signals + 1) * times.size());
    unsigned char* at = records.bytes->data() + Records::OFFSET;
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::memcpy(at, &times[i], 8);
        at += 8;
        for (const std::vector<double>& column : values) {
            std::memcpy(at, &column[i], 8);
            at += 8;
        }
    }
    return records;
}

WaveRecipe recipeFor(const Log& log) {
    WaveRecipe recipe;
    recipe.canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    recipe.chunkSpan = wave_viewer::logChunkSpan(log, 30000.0, 3.0);
    recipe.xAxis = wave_viewer::makeTimeAxis(recipe.canvas, recipe.chunkSpan, 1.1, 3.0, log.duration);
    return recipe;
}

std::vector<std::uint32_t> indicesOf(const wave_viewer::Level& level) {
    std::vector<std::uint32_t> indices;
    for (std::size_t p = 0; p < level.sampleCount; ++p) {
        indices.push_back(static_cast<std::uint32_t>(level.sampleIndex(p)));
    }
    return indices;
}

// The signals of a log that share one time column are prepared in one pass over the records, every signal's values of
// a block read together: each must come out as it does alone, from a column of its own (its pyramid as createZ makes
// it, its tables of extremes as their constructor makes them, its value axis the range of its finite values), whatever
// its values: noise, flat stretches, values that are not numbers, infinities, a block of nothing else.
TEST(LevelsPass, EverySignalOfTheRecordsComesOutAsItDoesAlone) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr std::size_t N = 100000;
    std::vector<double> times(N);
    for (std::size_t i = 0; i < N; ++i) {
        times[i] = 50.0 + static_cast<double>(i) * 1e-4 + (i >= 60000 ? 0.5 : 0.0); // a gap of many chunks
    }
    std::vector<std::vector<double>> values(7, std::vector<double>(N));
    for (std::size_t i = 0; i < N; ++i) {
        values[0][i] = unit(random);
        values[1][i] = (i / 5000) % 2 == 0 ? 1.0 : std::sin(static_cast<double>(i) * 1e-3);
        values[2][i] = i % 997 == 0 ? NOT_A_NUMBER : unit(random);
        values[3][i] = i % 1499 == 0 ? INF : i % 1777 == 0 ? -INF : unit(random) - 0.5;
        values[4][i] = i < 640 ? NOT_A_NUMBER : (i >= 70000 && i < 70064) ? INF : unit(random);
        values[5][i] = std::floor(unit(random) * 3.0); // many equal values: the first of equals counts
        values[6][i] = i == 0 ? NOT_A_NUMBER : -static_cast<double>(i % 300);
    }
    const Records records = recordsOf(times, values);
    Log mapped;
    Log alone;
    for (std::size_t k = 0; k < values.size(); ++k) {
        mapped.signals.push_back({"s" + std::to_string(k), "", records.column(0), records.column(k + 1)});
        alone.signals.push_back({"s" + std::to_string(k), "", LogColumn(times), LogColumn(values[k])});
    }
    mapped.updateTiming();
    alone.updateTiming();
    const WaveRecipe recipe = recipeFor(mapped);

    std::vector<const LogSignal*> signals;
    for (const LogSignal& signal : mapped.signals) {
        signals.push_back(&signal);
    }
    const std::vector<PreparedWave> together = wave_viewer::prepareWaves(mapped, signals, recipe);
    ASSERT_EQ(together.size(), values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        SCOPED_TRACE("signal " + std::to_string(k));
        const PreparedWave& wave = together[k];
        ASSERT_FALSE(wave.refusal) << *wave.refusal;

        wave_viewer::Downsampler downsampler(recipe.levelFactor, recipe.chunkSpan);
        const std::unique_ptr<wave_viewer::Wave> single = wave_viewer::makeWave(alone, alone.signals[k]);
        Levels expected;
        downsampler.createZ(*single, nullptr, nullptr, expected);
        ASSERT_EQ(wave.levels.size(), expected.size());
        EXPECT_EQ(wave.downsampler->chunkSpan, downsampler.chunkSpan);
        for (std::size_t l = 0; l < expected.size(); ++l) {
            EXPECT_EQ(indicesOf(wave.levels[l]), indicesOf(expected[l])) << "level " << l;
            EXPECT_EQ(wave.levels[l].chunks, expected[l].chunks) << "level " << l;
        }

        const ValueExtremes tables(alone.signals[k].values);
        const LogColumn& column = wave.wave->values;
        for (int run = 0; run < 2000; ++run) {
            const std::size_t from = random() % N;
            const std::size_t to = from + 1 + random() % (run % 2 == 0 ? 200 : N - from);
            ASSERT_EQ(wave.extremes.find(column, from, std::min(to, N)),
                      tables.find(alone.signals[k].values, from, std::min(to, N)))
                << from << " to " << to;
        }
        EXPECT_EQ(wave.extremes.holdsInfinity(), tables.holdsInfinity());

        const auto axis = wave_viewer::makeValueAxis(recipe.canvas, alone.signals[k].values);
        EXPECT_EQ(wave.yAxis->min, axis->min);
        EXPECT_EQ(wave.yAxis->max, axis->max);
    }
}

} // namespace levels_pass_test
