/*
 * Prepares the waves of a log on background threads while another thread can ask for progress and
 * finally take the result. The workers draw signal indices from a shared counter, and each runs
 * prepareWave and stores into the slot of its index, so the slots need no lock. One BuildControl
 * carries the units done and the request to stop for all of them.
 */
#include "waveviewer/LogWavesBuild.h"

#include <algorithm>
#include <new>

#include "core/BackgroundPriority.h"
#include "waveviewer/LogWaves.h"

namespace wave_viewer {

namespace {

// Work units of one signal: a scan of its values, about three positions per sample for the pyramid (see
// Downsampler::control) and a scan for the tables of extremes.
std::uint64_t unitsOf(const LogSignal& signal) {
    return 5 * static_cast<std::uint64_t>(signal.values.size());
}

} // namespace

PreparedWave prepareWave(const Log& log, const LogSignal& signal, const WaveRecipe& recipe, BuildControl* control) {
    PreparedWave prepared;
    try {
        prepared.wave = makeWave(log, signal);
        prepared.yAxis = makeValueAxis(recipe.canvas, signal.values);
        // The scan for the value axis reports nothing itself, so its share of the units is counted
        // here.
        if (control != nullptr) {
            control->advance(signal.values.size());
            control->check();
        }
        prepared.downsampler = std::make_unique<Downsampler>(recipe.levelFactor, recipe.chunkSpan);
        prepared.downsampler->control = control;
        prepared.downsampler->createZ(*prepared.wave, recipe.xAxis.get(), prepared.yAxis.get(), prepared.levels);
        // The control belongs to the build, and the downsampler can outlive it once the wave is
        // taken.
        prepared.downsampler->control = nullptr;
        prepared.extremes = ValueExtremes(prepared.wave->values, control);
    } catch (const WaveRefusal& refusal) {
        prepared.refusal = refusal.what();
    } catch (const std::bad_alloc&) {
        // A refusal stays with its own signal: the worker goes on to the next one.
        prepared.refusal = "There is not enough memory for its levels of detail.";
    }
    return prepared;
}

LogWavesBuild::LogWavesBuild(const Log& log, WaveRecipe recipe, unsigned threads)
    : log_(log), recipe_(std::move(recipe)), waves_(log.signals.size()) {
    for (const LogSignal& signal : log_.signals) {
        totalUnits_ += unitsOf(signal);
    }
    if (threads == 0) {
        threads = std::max(1u, std::thread::hardware_concurrency());
    }
    // No more workers than signals: 8 threads for 3 signals start 3.
    const std::size_t count = std::min<std::size_t>(threads, waves_.size());
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

LogWavesBuild::~LogWavesBuild() {
    // Stopping comes before joining, or the destructor would wait for the whole build.
    control_.stop();
    join();
}

void LogWavesBuild::work() {
    // The build takes every processor for seconds; the window must still answer at once meanwhile.
    lowerThisThreadBelowTheWindow();
    for (;;) {
        // Relaxed order is enough, as the counter only has to give each index out once.
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= waves_.size() || control_.stopRequested()) {
            return;
        }
        try {
            waves_[index] = prepareWave(log_, log_.signals[index], recipe_, &control_);
        } catch (const BuildControl::Stopped&) {
            return;
        }
        // Counted after the slot is written; the release lets a thread that acquires this count
        // see the finished wave.
        prepared_.fetch_add(1, std::memory_order_release);
    }
}

void LogWavesBuild::join() {
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

double LogWavesBuild::fraction() const {
    if (isFinished()) {
        return 1.0;
    }
    if (totalUnits_ == 0) {
        return 0.0;
    }
    // Held below 1 because the units can all be counted before the last wave is stored.
    return std::min(0.99, static_cast<double>(control_.done()) / static_cast<double>(totalUnits_));
}

std::vector<PreparedWave> LogWavesBuild::take() {
    if (!isFinished()) {
        return {};
    }
    // A worker that counted the last wave may still be reading waves_ in its loop, so it must end
    // before the vector is moved.
    join();
    return std::move(waves_);
}

} // namespace wave_viewer
