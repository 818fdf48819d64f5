#include "waveviewer/levels/LogWavesBuild.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <tuple>
#include <utility>

#include "core/system/FinishingThreads.h"
#include "core/system/UsableProcessors.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/LevelsPass.h"

namespace wave_viewer {

struct LogWavesBuild::Shared {
    // The log as the workers read it: views of its columns of their own, which keep its mapped file, so that the log
    // itself may go (or its columns be let go of) while a worker still reads.
    Log log;
    WaveRecipe recipe;
    // The signals' indices, a worker's share each; every share views one time column.
    std::vector<std::vector<std::size_t>> shares;
    std::uint64_t totalUnits = 0;
    BuildControl control;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> prepared{0};
    std::vector<PreparedWave> waves;

    // Prepares the shares it takes, and gives the records to make once none is left; none once asked to stop.
    std::vector<ValueExtremes::RecordsFill> work();
};

namespace {

// Work units of one signal: one per sample, read once.
std::uint64_t unitsOf(const LogSignal& signal) {
    return static_cast<std::uint64_t>(signal.values.size());
}

// What findWaveFault or the pyramid's own checks refuse in the wave, read without going through its times where that
// can be helped: none for a wave the pass can build (which checks the times as it reads them).
std::optional<std::string> findUpFrontFault(const Wave& wave, const Downsampler& downsampler) {
    const std::size_t n = wave.size();
    if (wave.values.size() != n || n > std::numeric_limits<std::uint32_t>::max() || n <= 2 ||
        !(std::isfinite(wave.samplingTime) && wave.samplingTime > 0.0)) {
        if (std::optional<std::string> fault = findWaveFault(wave)) {
            return fault;
        }
    }
    if (n <= 2) {
        return std::nullopt;
    }
    if (std::optional<std::string> fault = downsampler.findPyramidFault(wave)) {
        // A fault of the wave itself is told first.
        return findWaveFault(wave).value_or(*fault);
    }
    return std::nullopt;
}

} // namespace

PreparedWave prepareWave(const Log& log, const LogSignal& signal, const WaveRecipe& recipe, BuildControl* control) {
    PreparedWave prepared = std::move(prepareWaves(log, {&signal}, recipe, control).front());
    if (!prepared.refusal) {
        prepared.extremes.recordsFill(prepared.wave->values).run(control);
    }
    return prepared;
}

std::vector<PreparedWave> prepareWaves(const Log& log, const std::vector<const LogSignal*>& signals,
                                       const WaveRecipe& recipe, BuildControl* control) {
    std::vector<PreparedWave> prepared(signals.size());
    try {
        std::vector<std::size_t> built;
        std::vector<const LogColumn*> values;
        for (std::size_t k = 0; k < signals.size(); ++k) {
            PreparedWave& wave = prepared[k];
            wave.wave = makeWave(log, *signals[k]);
            wave.downsampler = std::make_unique<Downsampler>(recipe.levelFactor, recipe.chunkSpan);
            if (std::optional<std::string> fault = findUpFrontFault(*wave.wave, *wave.downsampler)) {
                wave.refusal = *fault;
                continue;
            }
            built.push_back(k);
            values.push_back(&wave.wave->values);
        }
        if (built.empty()) {
            return prepared;
        }
        const Wave& first = *prepared[built.front()].wave;
        LevelsPass pass(first.times, values, {recipe.levelFactor, recipe.chunkSpan, first.samplingTime, true}, control);
        const bool read = pass.run();
        for (std::size_t j = 0; j < built.size(); ++j) {
            PreparedWave& wave = prepared[built[j]];
            if (!read) {
                wave.refusal = findWaveFault(*wave.wave).value_or("Its sample times cannot be read.");
                continue;
            }
            wave.levels = pass.takeLevels(j, wave.downsampler->chunkSpan);
            wave.extremes = pass.takeExtremes(j);
            wave.yAxis = makeValueAxis(recipe.canvas, wave.wave->values, wave.extremes);
        }
    } catch (const std::bad_alloc&) {
        for (PreparedWave& wave : prepared) {
            wave.refusal = "There is not enough memory for its levels of detail.";
        }
    }
    return prepared;
}

LogWavesBuild::LogWavesBuild(const Log& log, WaveRecipe recipe, unsigned threads)
    : signalCount_(log.signals.size()), shared_(std::make_shared<Shared>()) {
    Shared& shared = *shared_;
    // What the workers read is theirs: the columns' views and the log's timing, not the log.
    shared.log.signals = log.signals;
    shared.log.duration = log.duration;
    shared.log.samplePeriod = log.samplePeriod;
    shared.recipe = std::move(recipe);
    shared.waves.resize(signalCount_);
    for (const LogSignal& signal : log.signals) {
        shared.totalUnits += unitsOf(signal);
    }
    if (threads == 0) {
        threads = usableProcessors();
    }
    const std::size_t count = std::min<std::size_t>(threads, signalCount_);
    if (count == 0) {
        return;
    }
    // The signals that view one time column, in the log's order, shared out in as even shares as the workers allow:
    // a worker reads the records once for its whole share.
    std::map<std::tuple<const void*, std::size_t, std::size_t>, std::vector<std::size_t>> columns;
    std::vector<std::vector<std::size_t>*> order;
    for (std::size_t k = 0; k < log.signals.size(); ++k) {
        const LogColumn& times = log.signals[k].times;
        auto [found, added] = columns.try_emplace({times.data(), times.stride(), times.size()});
        if (added) {
            order.push_back(&found->second);
        }
        found->second.push_back(k);
    }
    const std::size_t shareSize = (signalCount_ + count - 1) / count;
    for (const std::vector<std::size_t>* signals : order) {
        for (std::size_t from = 0; from < signals->size(); from += shareSize) {
            const std::size_t to = std::min(from + shareSize, signals->size());
            shared.shares.emplace_back(signals->begin() + static_cast<std::ptrdiff_t>(from),
                                       signals->begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    const std::size_t workers = std::min(count, shared.shares.size());
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([shared = shared_, ended]() mutable {
            // At the window's priority: a worker maps and frees memory, which takes the process's address-space lock
            // the window's own frames take too, and one lowered below the window, held back on a busy machine in the
            // middle of it, kept the window waiting for seconds: a wheel step after the open stayed undrawn.
            std::vector<ValueExtremes::RecordsFill> fills = shared->work();
            // The records own what they read and write.
            for (ValueExtremes::RecordsFill& fill : fills) {
                fill.run(&shared->control);
            }
            fills.clear();
            // The last one out frees what the build made, here rather than on the thread that let the build go.
            shared.reset();
            ended->store(true);
        });
        workers_.push_back({std::move(thread), std::move(ended)});
    }
}

LogWavesBuild::~LogWavesBuild() {
    shared_->control.stop();
    for (Worker& worker : workers_) {
        // Ends at its next look at the stop, or once the read it waits for comes.
        finishing_threads::hand(std::move(worker.thread), std::move(worker.ended));
    }
}

std::vector<ValueExtremes::RecordsFill> LogWavesBuild::Shared::work() {
    // The records of the tables of extremes of this worker's waves, made once every share is taken: the waves are
    // shown without them, a little slower to zoom until they are complete.
    std::vector<ValueExtremes::RecordsFill> fills;
    for (;;) {
        const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (control.stopRequested()) {
            return {};
        }
        if (index >= shares.size()) {
            return fills;
        }
        const std::vector<std::size_t>& share = shares[index];
        std::vector<const LogSignal*> signals;
        for (const std::size_t k : share) {
            signals.push_back(&log.signals[k]);
        }
        try {
            std::vector<PreparedWave> made = prepareWaves(log, signals, recipe, &control);
            for (std::size_t j = 0; j < share.size(); ++j) {
                if (!made[j].refusal) {
                    fills.push_back(made[j].extremes.recordsFill(made[j].wave->values));
                }
                waves[share[j]] = std::move(made[j]);
            }
        } catch (const BuildControl::Stopped&) {
            return {};
        }
        prepared.fetch_add(share.size(), std::memory_order_release);
    }
}

std::size_t LogWavesBuild::preparedCount() const {
    return shared_->prepared.load(std::memory_order_acquire);
}

double LogWavesBuild::fraction() const {
    if (isFinished()) {
        return 1.0;
    }
    if (shared_->totalUnits == 0) {
        return 0.0;
    }
    return std::min(0.99, static_cast<double>(shared_->control.done()) / static_cast<double>(shared_->totalUnits));
}

std::vector<PreparedWave> LogWavesBuild::take() {
    if (!isFinished()) {
        return {};
    }
    return std::exchange(shared_->waves, {});
}

} // namespace wave_viewer
