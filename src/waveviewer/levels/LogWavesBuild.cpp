#include "waveviewer/levels/LogWavesBuild.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>

#include "core/system/BackgroundPriority.h"
#include "core/system/FinishingThreads.h"
#include "core/system/UsableProcessors.h"
#include "waveviewer/LogWaves.h"
#include "waveviewer/levels/LevelsPass.h"

namespace wave_viewer {

struct LogWavesBuild::Shared {
    BuildControl control;
    std::mutex mutex;
    std::condition_variable left;
    std::size_t released = 0;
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
    : log_(log), recipe_(std::move(recipe)), waves_(log.signals.size()), signalCount_(log.signals.size()),
      shared_(std::make_shared<Shared>()), control_(shared_->control) {
    for (const LogSignal& signal : log_.signals) {
        totalUnits_ += unitsOf(signal);
    }
    if (threads == 0) {
        threads = usableProcessors();
    }
    const std::size_t count = std::min<std::size_t>(threads, waves_.size());
    if (count == 0) {
        return;
    }
    // The signals that view one time column, in the log's order, shared out in as even shares as the workers allow:
    // a worker reads the records once for its whole share.
    std::map<std::tuple<const void*, std::size_t, std::size_t>, std::vector<std::size_t>> columns;
    std::vector<std::vector<std::size_t>*> order;
    for (std::size_t k = 0; k < log_.signals.size(); ++k) {
        const LogColumn& times = log_.signals[k].times;
        auto [found, added] = columns.try_emplace({times.data(), times.stride(), times.size()});
        if (added) {
            order.push_back(&found->second);
        }
        found->second.push_back(k);
    }
    const std::size_t shareSize = (waves_.size() + count - 1) / count;
    for (const std::vector<std::size_t>* signals : order) {
        for (std::size_t from = 0; from < signals->size(); from += shareSize) {
            const std::size_t to = std::min(from + shareSize, signals->size());
            shares_.emplace_back(signals->begin() + static_cast<std::ptrdiff_t>(from),
                                 signals->begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    const std::size_t workers = std::min(count, shares_.size());
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, shared = shared_, ended]() mutable {
            // The build takes every processor for seconds; the window must still answer at once meanwhile.
            lowerThisThreadBelowTheWindow();
            std::vector<ValueExtremes::RecordsFill> fills = work();
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                ++shared->released;
            }
            shared->left.notify_all();
            // Nothing of the build from here on: the records own what they read and write.
            for (ValueExtremes::RecordsFill& fill : fills) {
                fill.run(&shared->control);
            }
            fills.clear();
            shared.reset();
            ended->store(true);
        });
        workers_.push_back({std::move(thread), std::move(ended)});
    }
}

LogWavesBuild::~LogWavesBuild() {
    control_.stop();
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->left.wait(lock, [this] { return shared_->released == workers_.size(); });
    }
    for (Worker& worker : workers_) {
        finishing_threads::hand(std::move(worker.thread), std::move(worker.ended));
    }
}

std::vector<ValueExtremes::RecordsFill> LogWavesBuild::work() {
    // The records of the tables of extremes of this worker's waves, made once every share is taken: the waves are
    // shown without them, a little slower to zoom until they are complete.
    std::vector<ValueExtremes::RecordsFill> fills;
    for (;;) {
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (control_.stopRequested()) {
            return {};
        }
        if (index >= shares_.size()) {
            return fills;
        }
        const std::vector<std::size_t>& share = shares_[index];
        std::vector<const LogSignal*> signals;
        for (const std::size_t k : share) {
            signals.push_back(&log_.signals[k]);
        }
        try {
            std::vector<PreparedWave> prepared = prepareWaves(log_, signals, recipe_, &control_);
            for (std::size_t j = 0; j < share.size(); ++j) {
                if (!prepared[j].refusal) {
                    fills.push_back(prepared[j].extremes.recordsFill(prepared[j].wave->values));
                }
                waves_[share[j]] = std::move(prepared[j]);
            }
        } catch (const BuildControl::Stopped&) {
            return {};
        }
        prepared_.fetch_add(share.size(), std::memory_order_release);
    }
}

double LogWavesBuild::fraction() const {
    if (isFinished()) {
        return 1.0;
    }
    if (totalUnits_ == 0) {
        return 0.0;
    }
    return std::min(0.99, static_cast<double>(control_.done()) / static_cast<double>(totalUnits_));
}

std::vector<PreparedWave> LogWavesBuild::take() {
    if (!isFinished()) {
        return {};
    }
    return std::exchange(waves_, {});
}

} // namespace wave_viewer
