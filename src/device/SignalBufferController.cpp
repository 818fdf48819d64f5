/*
 * Collects samples from the stream and merges them into a window when somebody reads. append runs
 * under the spinlock only; snapshot and readInto take readerMutex first and the spinlock briefly
 * inside it, so readers wait for each other but hold up the stream only for two swaps.
 */
#include "device/SignalBufferController.h"

#include <utility>

#include "model/signals/PlotHistoryBudget.h"

SignalBufferController::SignalBufferController(const SignalBufferConfiguration& configuration)
    : configuration(configuration) {
    window.name = configuration.name;
}

void SignalBufferController::append(double value, double time) {
    std::lock_guard<Spinlock> guard(lock);
    if (configuration.rolling) {
        bool neverFull = false;
        appendToSignalBuffer(fresh, configuration, neverFull, value, time);
        return;
    }
    if (full) {
        return;
    }
    if (!started) {
        started = true;
        firstTime = time;
    }
    // With a timeSpan of 2.0 and a first sample at 5.0, a sample at 7.0 is still taken, while one
    // at 7.5 closes the window for good.
    if (time - firstTime > configuration.timeSpan || taken >= ostrel::plot_history::kMaxSamples) {
        full = true;
        return;
    }
    ++taken;
    fresh.values.push_back(value);
    fresh.times.push_back(time);
}

std::unique_ptr<TimedSignalBuffer> SignalBufferController::snapshot() {
    std::lock_guard<std::mutex> reader(readerMutex);
    mergeFreshLocked();
    return std::make_unique<TimedSignalBuffer>(window);
}

void SignalBufferController::readInto(TimedSignalBuffer& into) {
    std::lock_guard<std::mutex> reader(readerMutex);
    mergeFreshLocked();
    into.name = window.name;
    if (!followSignalBuffer(into, window)) {
        into.values.assign(window.values.begin(), window.values.end());
        into.times.assign(window.times.begin(), window.times.end());
    }
}

void SignalBufferController::mergeFreshLocked() {
    TimedSignalBuffer arrived;
    {
        std::lock_guard<Spinlock> guard(lock);
        // `arrived` starts empty, so the swap also leaves `fresh` empty for the next samples.
        std::swap(arrived.values, fresh.values);
        std::swap(arrived.times, fresh.times);
    }
    for (std::size_t i = 0; i < arrived.times.size(); ++i) {
        appendToSignalBuffer(window, configuration, windowFull, arrived.values[i], arrived.times[i]);
    }
}
