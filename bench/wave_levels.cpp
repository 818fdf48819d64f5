// Level-of-detail waves: building the pyramid of a long recording, and choosing and making the chunks of a frame.
//
// Build: one signal of 10^6, 10^7 and 10^8 samples, chunked as the wave factory does for a log of 15 signals
// (about 667 samples per level-0 chunk); ns per sample and pyramid bytes per sample. Every level's chunk count is
// checked against one chunk per span up to the last sample, and every level keeps the recording's extremes.
// Extremes: the tables of the same signals' value extremes, which the columns of a frame are drawn from; ns and bytes
// per sample, checked against a plain scan of a few hundred runs.
// Whole log: 15 signals x 10^7 records on one shared time column, as a log read from a file holds them; the time to
// build all 15 pyramids with their tables of extremes and the bytes per value of columns, pyramids and tables.
// Frame: at several zooms and centres, the chunk choice and the points of the three chunks of 15 waves within the
// window a lane keeps (a view of 1000 columns and a quarter of one either side), each column drawn from its first,
// lowest, highest and last sample, as a lane makes them when its view changes zoom (one frame of a 15-lane viewer);
// checked first: the chunks cover the view, each column of the view draws its samples' range, and the visible value
// range equals a plain scan. Fit: the visible value range of 15 lanes, which a fit takes from the tables of extremes.
// The points far along the recording are measured from their chunk's first point, so that their error as floats is
// reported against the error of absolute scene coordinates (the jitter a deep zoom at the end of a long log would
// show).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/Logger.h"
#include "core/files/ReadableFile.h"
#include "model/files/log/StudioLogParser.h"
#include "model/resources/Log.h"
#include "qt/BenchFiles.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/VisibleRange.h"
#include "waveviewer/levels/ColumnPoints.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/LogWavesBuild.h"
#include "waveviewer/levels/SampleSearch.h"
#include "waveviewer/levels/ValueExtremes.h"

namespace {

constexpr std::size_t SIGNALS = 15;

// Processor seconds of every thread of the process so far.
double processorTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
constexpr double PERIOD = 25.6e-6;

[[noreturn]] void fail(benchmark::State& state, const char* what) {
    state.SkipWithError(what);
    std::fprintf(stderr, "wrong result: %s\n", what);
    std::exit(1);
}

LogColumn timeColumn(std::size_t n) {
    std::vector<double> times(n);
    for (std::size_t i = 0; i < n; ++i) {
        times[i] = 1000.0 + static_cast<double>(i) * PERIOD; // a recording that did not start at 0
    }
    return LogColumn(std::move(times));
}

// A noisy sine with a slow drift; deterministic.
LogColumn valueColumn(std::size_t n, std::uint32_t seed) {
    std::vector<double> values(n);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        values[i] = std::sin(static_cast<double>(i) * 1e-4 * (seed + 1)) + 0.1 * noise + 1e-7 * static_cast<double>(i);
    }
    return LogColumn(std::move(values));
}

Log makeLog(std::size_t records, std::size_t signals) {
    const LogColumn times = timeColumn(records);
    Log log;
    for (std::size_t s = 0; s < signals; ++s) {
        log.signals.push_back(
            {"s" + std::to_string(s), "V", times, valueColumn(records, static_cast<std::uint32_t>(s))});
    }
    log.updateTiming();
    return log;
}

// The bytes the pyramid holds: of each level's sample list what is written (the room reserved beyond it for the most
// samples a level can keep is never touched, so never brought into memory).
std::size_t pyramidBytes(const wave_viewer::Levels& levels) {
    std::size_t bytes = levels.capacity() * sizeof(wave_viewer::Level);
    const std::vector<std::uint32_t>* counted = nullptr;
    for (const wave_viewer::Level& level : levels) {
        bytes += level.chunks.capacity() * sizeof(wave_viewer::Chunk);
        if (level.samples && level.samples.get() != counted) {
            bytes += level.samples->size() * sizeof(std::uint32_t);
            counted = level.samples.get();
        }
    }
    return bytes;
}

struct Built {
    std::unique_ptr<wave_viewer::Wave> wave;
    std::shared_ptr<wave_viewer::AxisAdapter> xAxis;
    std::unique_ptr<wave_viewer::AxisAdapter> yAxis;
    wave_viewer::Levels levels;
    wave_viewer::ValueExtremes extremes;
    double chunkSpan = 0.0;
};

// As the wave factory does for a log of 15 signals, whatever the log holds.
Built build(const Log& log, const LogSignal& signal) {
    Built built;
    const auto canvas = std::make_shared<wave_viewer::Canvas>();
    built.chunkSpan = log.samplePeriod * 30000.0 / static_cast<double>(SIGNALS) / 3.0;
    built.xAxis = wave_viewer::makeTimeAxis(canvas, built.chunkSpan, 1.1, 3.0, log.duration);
    built.wave = wave_viewer::makeWave(log, signal);
    built.yAxis = wave_viewer::makeValueAxis(canvas, built.wave->values);
    wave_viewer::Downsampler downsampler(3.0, built.chunkSpan);
    downsampler.createZ(*built.wave, built.xAxis.get(), built.yAxis.get(), built.levels);
    return built;
}

// The same with the tables of its value extremes, as a log's wave is prepared.
Built buildWithExtremes(const Log& log, const LogSignal& signal) {
    Built built = build(log, signal);
    built.extremes = wave_viewer::ValueExtremes(built.wave->values);
    return built;
}

void check(benchmark::State& state, const Built& built) {
    const wave_viewer::Wave& wave = *built.wave;
    const double low = *std::min_element(wave.values.begin(), wave.values.end());
    const double high = *std::max_element(wave.values.begin(), wave.values.end());
    double span = built.chunkSpan;
    for (const wave_viewer::Level& level : built.levels) {
        if (level.chunks.size() != static_cast<std::size_t>(std::floor(wave.times.back() / span)) + 1) {
            fail(state, "chunk count");
        }
        double levelLow = high;
        double levelHigh = low;
        for (std::size_t p = 0; p < level.sampleCount; ++p) {
            levelLow = std::min(levelLow, wave.values[level.sampleIndex(p)]);
            levelHigh = std::max(levelHigh, wave.values[level.sampleIndex(p)]);
        }
        if (levelLow != low || levelHigh != high) {
            fail(state, "extremes lost");
        }
        span *= 3.0;
    }
    if (built.levels.back().chunks.size() > 3) {
        fail(state, "coarsest level");
    }
}

void BM_BuildPyramid(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const auto n = static_cast<std::size_t>(state.range(0));
    const Log log = makeLog(n, 1);
    std::size_t bytes = 0;
    std::size_t levels = 0;
    for (auto _ : state) {
        Built built = build(log, log.signals[0]);
        state.PauseTiming();
        check(state, built);
        bytes = pyramidBytes(built.levels);
        levels = built.levels.size();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["pyramid_bytes_per_sample"] = static_cast<double>(bytes) / static_cast<double>(n);
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(BM_BuildPyramid)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

void BM_BuildExtremes(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const auto n = static_cast<std::size_t>(state.range(0));
    const Log log = makeLog(n, 1);
    const LogColumn& values = log.signals[0].values;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const wave_viewer::ValueExtremes extremes(values);
        state.PauseTiming();
        std::uint32_t seed = 5;
        for (int run = 0; run < 300; ++run) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t from = seed % n;
            seed = seed * 1664525u + 1013904223u;
            const std::size_t to = from + 1 + seed % std::min<std::size_t>(n - from, 5000000);
            const auto [lowest, highest] = std::minmax_element(values.begin() + from, values.begin() + to);
            const wave_viewer::ValueExtremes::Found found = extremes.find(values, from, to);
            if (values[found.lowest] != *lowest || values[found.highest] != *highest) {
                fail(state, "extremes of a run");
            }
        }
        bytes = extremes.bytes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["extremes_bytes_per_sample"] = static_cast<double>(bytes) / static_cast<double>(n);
}
BENCHMARK(BM_BuildExtremes)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

void BM_BuildWholeLog(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const auto records = static_cast<std::size_t>(state.range(0));
    const Log log = makeLog(records, SIGNALS);
    double bytesPerValue = 0.0;
    for (auto _ : state) {
        std::vector<Built> waves;
        for (const LogSignal& signal : log.signals) {
            waves.push_back(buildWithExtremes(log, signal));
        }
        state.PauseTiming();
        std::size_t bytes = records * sizeof(double); // the shared time column
        for (const Built& built : waves) {
            check(state, built);
            bytes += built.wave->values.size() * sizeof(double) + pyramidBytes(built.levels) + built.extremes.bytes() +
                     sizeof(Built) + sizeof(wave_viewer::Wave) + 2 * sizeof(wave_viewer::AxisAdapter);
        }
        bytesPerValue = static_cast<double>(bytes) / static_cast<double>(records * SIGNALS);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records * SIGNALS));
    state.counters["bytes_per_value"] = bytesPerValue;
}
BENCHMARK(BM_BuildWholeLog)->Arg(10000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A log of 8 signals read from its file as the studio opens one (mapped where it can be), its waves built as the log
// tab builds them: all signals on `threads` workers, each worker reading the records once for its share. Arguments:
// records (samples per signal) and workers. The log is written once per size into a temporary folder. Reports the
// time, the processor time per value (all threads) and whether the file was mapped; checked: every wave built, its
// levels' chunk counts and extremes as in `check`, its value axis the range of its finite values.
void BM_BuildLogWaves(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const auto records = static_cast<std::size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    constexpr std::size_t LOG_SIGNALS = 8;
    static std::map<std::size_t, std::unique_ptr<bench::ScratchDir>> folders;
    std::unique_ptr<bench::ScratchDir>& folder = folders[records];
    const bool written = folder != nullptr;
    if (!written) {
        folder = std::make_unique<bench::ScratchDir>();
    }
    const std::filesystem::path file = folder->path() / "bench.oslog";
    if (!written &&
        !bench::writeOslog(
            file, LOG_SIGNALS, records, [](std::size_t i) { return 1000.0 + static_cast<double>(i) * PERIOD; },
            [](std::size_t i, std::size_t k) {
                return std::sin(static_cast<double>(i) * 1e-4 * static_cast<double>(k + 1)) +
                       0.1 * static_cast<double>((i * 2654435761u + k) % 1000) / 1000.0;
            })) {
        fail(state, "cannot write the log");
    }
    DocumentRead answer = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr);
    const std::string refusal = answer.reason();
    std::unique_ptr<Resource> resource = answer.take();
    const auto* log = dynamic_cast<const Log*>(resource.get());
    if (log == nullptr || log->signals.size() != LOG_SIGNALS || log->signals[0].values.size() != records) {
        fail(state, "the log was not read whole");
    }
    const bool mapped = log->signals[0].values.stride() != sizeof(double);
    const auto canvas = std::make_shared<wave_viewer::Canvas>(wave_viewer::Canvas{3840, 150});
    wave_viewer::WaveRecipe recipe;
    recipe.canvas = canvas;
    recipe.levelFactor = 3.0;
    recipe.chunkSpan = wave_viewer::logChunkSpan(*log, 30000.0, 3.0);
    recipe.xAxis = wave_viewer::makeTimeAxis(canvas, recipe.chunkSpan, 1.1, 3.0, log->duration);
    double processorSeconds = 0.0;
    for (auto _ : state) {
        const double before = processorTime();
        wave_viewer::LogWavesBuild build(*log, recipe, threads);
        while (!build.isFinished()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::vector<wave_viewer::PreparedWave> waves = build.take();
        processorSeconds = processorTime() - before;
        state.PauseTiming();
        for (std::size_t k = 0; k < waves.size(); ++k) {
            const wave_viewer::PreparedWave& wave = waves[k];
            if (wave.refusal || !wave.yAxis) {
                fail(state, "a wave was refused");
            }
            Built built;
            built.wave = std::make_unique<wave_viewer::Wave>(*wave.wave);
            built.levels = wave.levels;
            built.chunkSpan = recipe.chunkSpan;
            check(state, built);
            const auto [low, high] = std::minmax_element(wave.wave->values.begin(), wave.wave->values.end());
            if (wave.yAxis->min != *low || wave.yAxis->max != *high) {
                fail(state, "value axis");
            }
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records * LOG_SIGNALS));
    state.counters["mapped"] = mapped ? 1.0 : 0.0;
    state.counters["cpu_ns_per_value"] = processorSeconds * 1e9 / static_cast<double>(records * LOG_SIGNALS);
}
BENCHMARK(BM_BuildLogWaves)
    ->Args({1250000, 1})
    ->Args({1250000, 3})
    ->Args({12500000, 1})
    ->Args({12500000, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The points a lane draws a chunk with in a view of 1000 columns about `centre`: its part of the window the lane
// keeps, a quarter of a view wider than the view on either side.
wave_viewer::ChunkPoints framePoints(const Built& built, const wave_viewer::Level& level, int chunk, double zoom,
                                     double centre) {
    const wave_viewer::Chunk& range = level.chunks[static_cast<std::size_t>(chunk)];
    const wave_viewer::ColumnGrid grid{centre, 1.0 / (built.xAxis->scale * zoom)};
    const double visible = 1000.0 * grid.width;
    return wave_viewer::columnPoints(*built.wave, built.extremes, level.sampleIndex(range.first),
                                     level.sampleIndex(range.last), grid, centre - 0.75 * visible,
                                     centre + 0.75 * visible, *built.xAxis, *built.yAxis);
}

// Whether every column of the view about `centre` draws its samples' range: the lowest and highest points of each
// column are those of its samples (a sample within a millionth of a column of an edge may count for either side).
bool drawsEachColumnsRange(const Built& built, double zoom, double centre) {
    const wave_viewer::Wave& wave = *built.wave;
    const double width = 1.0 / (built.xAxis->scale * zoom);
    const wave_viewer::ChunkChoice choice = wave_viewer::chooseChunks(built.levels, 3.0, zoom, centre);
    const wave_viewer::Level& level = built.levels[static_cast<std::size_t>(choice.level)];
    constexpr int COLUMNS = 1000;
    const double left = centre - 0.5 * COLUMNS * width;
    const auto columnOf = [&](double time) { return (time - left) / width; };
    using Range = std::pair<double, double>;
    const Range none{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    std::vector<Range> drawn(COLUMNS, none);
    std::vector<Range> sampled(COLUMNS, none);
    std::vector<bool> unsure(COLUMNS, false);
    const auto add = [&](std::vector<Range>& ranges, double time, double value) {
        const double place = columnOf(time);
        if (place < 0.0 || place >= COLUMNS) {
            return;
        }
        const auto c = static_cast<std::size_t>(place);
        const double inside = place - std::floor(place);
        if (inside < 1e-6 || inside > 1.0 - 1e-6) {
            unsure[c] = true;
            unsure[std::min<std::size_t>(c + 1, COLUMNS - 1)] = true;
            unsure[c > 0 ? c - 1 : 0] = true;
        }
        ranges[c] = {std::min(ranges[c].first, value), std::max(ranges[c].second, value)};
    };
    for (const int k : {choice.left, choice.central, choice.right}) {
        if (k < 0) {
            continue;
        }
        const wave_viewer::ChunkPoints points = framePoints(built, level, k, zoom, centre);
        for (std::size_t p = 0; p < points.xs.size(); ++p) {
            add(drawn, built.xAxis->toValue(points.originX + points.xs[p]), built.yAxis->toValue(points.ys[p]));
        }
    }
    const std::size_t first = ostrel_algo::findClosestX(wave.times, left);
    for (std::size_t i = first > 0 ? first - 1 : 0; i < wave.size() && wave.times[i] < left + COLUMNS * width; ++i) {
        add(sampled, wave.times[i], wave.values[i]);
    }
    for (int c = 0; c < COLUMNS; ++c) {
        const auto column = static_cast<std::size_t>(c);
        // The points' values went through pixels and back: equal to a millionth.
        const double slack = 1e-6 * (built.yAxis->max - built.yAxis->min);
        if (!unsure[column] && (std::abs(drawn[column].first - sampled[column].first) > slack ||
                                std::abs(drawn[column].second - sampled[column].second) > slack)) {
            if (sampled[column].first <= sampled[column].second || drawn[column].first <= drawn[column].second) {
                return false;
            }
        }
    }
    return true;
}

// The same log written to a file and read back as the studio opens it: mapped in place, each value a record apart.
// Null when it cannot be written or is not mapped.
std::shared_ptr<const Log> mappedCopy(const Log& log) {
    static bench::ScratchDir folder;
    const std::filesystem::path file = folder.path() / "frame.oslog";
    const std::size_t records = log.signals.front().times.size();
    if (!bench::writeOslog(
            file, log.signals.size(), records, [&](std::size_t i) { return log.signals.front().times[i]; },
            [&](std::size_t i, std::size_t k) { return log.signals[k].values[i]; })) {
        return nullptr;
    }
    std::unique_ptr<Resource> resource = StudioLogParser().readOpened(ReadableFile(file.string()), nullptr).take();
    std::shared_ptr<const Log> read(dynamic_cast<Log*>(resource.get()));
    if (read) {
        resource.release();
    }
    if (!read || read->signals.size() != log.signals.size() || read->signals[0].values.stride() == sizeof(double)) {
        return nullptr;
    }
    return read;
}

// One frame of 15 or 64 lanes at a zoom: every lane picks its chunks, makes their points and finds its visible range.
// The arguments: the zoom's power of 1.3; 0 for a log whose signals are columns of their own, 1 for the same log mapped
// from its file; the lanes, 1.5 x 10^8 values among them (64 lanes: records of 520 bytes in the file).
void BM_Frame(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const auto lanes = static_cast<std::size_t>(state.range(2));
    const std::size_t records = 10000000 * SIGNALS / lanes;
    const auto builtOf = [](const Log& log) {
        std::vector<Built> built;
        for (const LogSignal& signal : log.signals) {
            built.push_back(buildWithExtremes(log, signal));
        }
        return built;
    };
    // One log at a time is kept: the two of 64 lanes would not fit beside those of 15 on a small machine.
    struct Kept {
        std::size_t lanes = 0;
        std::unique_ptr<Log> own;
        std::vector<Built> ownWaves;
        std::shared_ptr<const Log> mapped;
        std::vector<Built> mappedWaves;
    };
    static Kept kept;
    if (kept.lanes != lanes) {
        kept.mappedWaves.clear();
        kept.mapped.reset();
        kept.ownWaves.clear();
        kept.own.reset();
        kept.lanes = lanes;
        kept.own = std::make_unique<Log>(makeLog(records, lanes));
        kept.ownWaves = builtOf(*kept.own);
    }
    const bool fromFile = state.range(1) != 0;
    if (fromFile && !kept.mapped) {
        kept.mapped = mappedCopy(*kept.own);
        if (!kept.mapped) {
            fail(state, "the log was not mapped from its file");
        }
        kept.mappedWaves = builtOf(*kept.mapped);
    }
    std::vector<Built>& waves = fromFile ? kept.mappedWaves : kept.ownWaves;
    const double zoom = std::pow(1.3, static_cast<double>(state.range(0)));
    const wave_viewer::AxisAdapter& xAxis = *waves[0].xAxis;
    const double visible = 1000.0 / (xAxis.scale * zoom); // seconds across a 1000-pixel view
    const double duration = waves[0].wave->times.back();

    // The centres of the frames, ending at the very end of the recording.
    std::vector<double> centres;
    for (int k = 0; k <= 64; ++k) {
        centres.push_back(duration * k / 64.0);
    }

    // Checked once before timing: the visible range equals a plain scan over the same samples.
    for (const double centre : centres) {
        const wave_viewer::Wave& wave = *waves[3].wave;
        double min = 0.0;
        double max = 0.0;
        ostrel_algo::findMinMax(wave.times, wave.values, centre - visible / 2, centre + visible / 2, min, max);
        std::size_t i0 = ostrel_algo::findClosestX(wave.times, centre - visible / 2);
        std::size_t i1 = ostrel_algo::findClosestX(wave.times, centre + visible / 2);
        i1 = std::max(i1, std::min(i0 + 1, wave.size() - 1));
        double scanMin = wave.values[i0];
        double scanMax = scanMin;
        for (std::size_t i = i0; i <= i1; ++i) {
            scanMin = std::min(scanMin, wave.values[i]);
            scanMax = std::max(scanMax, wave.values[i]);
        }
        if (min != scanMin || max != scanMax) {
            fail(state, "visible range");
        }
        // The three chunks shown cover the view (as far as the recording goes).
        const wave_viewer::ChunkChoice choice = wave_viewer::chooseChunks(waves[3].levels, 3.0, zoom, centre);
        const wave_viewer::Level& level = waves[3].levels[static_cast<std::size_t>(choice.level)];
        const wave_viewer::Chunk& first =
            level.chunks[static_cast<std::size_t>(choice.left >= 0 ? choice.left : choice.central)];
        const wave_viewer::Chunk& last =
            level.chunks[static_cast<std::size_t>(choice.right >= 0 ? choice.right : choice.central)];
        if (wave.times[level.sampleIndex(first.first)] > std::max(centre - visible / 2, 0.0) ||
            wave.times[level.sampleIndex(last.last)] < std::min(centre + visible / 2, duration)) {
            fail(state, "the chunks shown do not cover the view");
        }
        if (!drawsEachColumnsRange(waves[3], zoom, centre)) {
            fail(state, "a column does not draw its samples' range");
        }
    }

    std::size_t points = 0;
    double checksum = 0.0;
    std::size_t frames = 0;
    wave_viewer::ChunkPoints chunk;
    for (auto _ : state) {
        const double centre = centres[frames++ % centres.size()];
        for (const Built& built : waves) {
            const wave_viewer::ChunkChoice choice = wave_viewer::chooseChunks(built.levels, 3.0, zoom, centre);
            const wave_viewer::Level& level = built.levels[static_cast<std::size_t>(choice.level)];
            for (const int k : {choice.left, choice.central, choice.right}) {
                if (k < 0) {
                    continue;
                }
                chunk = framePoints(built, level, k, zoom, centre);
                points += chunk.xs.size();
                checksum += chunk.ys.empty() ? 0.0 : chunk.ys.back();
            }
        }
    }
    benchmark::DoNotOptimize(checksum);
    if (points == 0) {
        fail(state, "no point drawn");
    }
    state.counters["points_per_frame"] = static_cast<double>(points) / static_cast<double>(frames);
    state.counters["level"] = wave_viewer::chooseChunks(waves[0].levels, 3.0, zoom, duration).level;

    // Precision of the last chunk of level 0 as floats: measured from its first point, and as absolute scene x.
    const Built& built = waves[0];
    const wave_viewer::Level& level0 = built.levels[0];
    chunk = wave_viewer::chunkPoints(*built.wave, level0, level0.chunks.size() - 1, *built.xAxis, *built.yAxis);
    double relativeError = 0.0;
    double absoluteError = 0.0;
    for (const double x : chunk.xs) {
        relativeError = std::max(relativeError, std::abs(static_cast<double>(static_cast<float>(x)) - x));
        const double scene = chunk.originX + x;
        absoluteError = std::max(absoluteError, std::abs(static_cast<double>(static_cast<float>(scene)) - scene));
    }
    if (!(relativeError < 1e-3)) {
        fail(state, "chunk points lose precision as floats");
    }
    state.counters["float_error_px_relative"] = relativeError;
    state.counters["float_error_px_absolute"] = absoluteError;
}
// zoom 1.3^k: 20 (deep), 0 (as opened), -9, -18, -27, -40 (the whole log); each from columns of its own and mapped;
// 15 lanes at every zoom, 64 lanes zoomed out
BENCHMARK(BM_Frame)
    ->ArgNames({"zoom", "mapped", "lanes"})
    ->ArgsProduct({{20, 0, -9, -18, -27, -40}, {0, 1}, {15}})
    ->ArgsProduct({{-27, -40}, {0, 1}, {64}})
    ->Unit(benchmark::kMicrosecond);

// Fitting the value range of 15 lanes to the samples of the view (run on a fit, not on every frame), as a lane does it:
// a search for both ends and the tables of extremes between them, a few reads however long the view. Checked first
// against a scan of the raw samples, which is what it took before (and costs time in proportion to the view).
void BM_FitValueRange(benchmark::State& state) {
    ostrel::log.setThreshold(ostrel::ERROR);
    const std::size_t records = 1000000;
    static const Log log = makeLog(records, SIGNALS);
    static std::vector<Built> waves = [] {
        std::vector<Built> built;
        for (const LogSignal& signal : log.signals) {
            built.push_back(buildWithExtremes(log, signal));
        }
        return built;
    }();
    const double zoom = std::pow(1.3, static_cast<double>(state.range(0)));
    const double visible = 1000.0 / (waves[0].xAxis->scale * zoom);
    const double centre = waves[0].wave->times.back() / 2;
    for (const Built& built : waves) {
        double min = 0.0;
        double max = 0.0;
        ostrel_algo::findMinMax(built.wave->times, built.wave->values, centre - visible / 2, centre + visible / 2, min,
                                max);
        if (wave_viewer::visibleRange(*built.wave, built.extremes, centre - visible / 2, centre + visible / 2) !=
            std::pair<double, double>{min, max}) {
            fail(state, "the fitted range is not the samples' range");
        }
    }
    double checksum = 0.0;
    for (auto _ : state) {
        for (const Built& built : waves) {
            const auto [min, max] =
                wave_viewer::visibleRange(*built.wave, built.extremes, centre - visible / 2, centre + visible / 2);
            checksum += max - min;
        }
    }
    benchmark::DoNotOptimize(checksum);
    if (!(checksum > 0.0)) {
        fail(state, "no value range");
    }
    state.counters["samples_per_lane"] = std::min(visible / PERIOD, static_cast<double>(records));
}
BENCHMARK(BM_FitValueRange)->Arg(0)->Arg(-18)->Arg(-40)->Unit(benchmark::kMicrosecond);

} // namespace
