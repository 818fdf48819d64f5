#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One value of one signal, with its time in seconds.
struct TimedSignalSample {
    std::string name;
    double time = 0.0;
    double value = 0.0;
};

// One sample of a whole read list: one value per read-list signal in read-list order, and its time in seconds.
struct TimedMultiSignalSample {
    std::vector<double> values;
    double time = 0.0;
};

// A run of samples of one read list, in stream order: sample f has the time times[f] and the value column(s)[f] of
// read-list signal s. Each signal's values are contiguous, so a consumer can take a column at a time.
struct TimedMultiSignalBatch {
    const double* times = nullptr;
    std::size_t frames = 0;
    const double* values = nullptr;
    std::size_t columnStride = 0;
    std::size_t signals = 0;

    const double* column(std::size_t signal) const { return values + signal * columnStride; }
    double value(std::size_t frame, std::size_t signal) const { return values[signal * columnStride + frame]; }
    // Sample f on its own.
    void sample(std::size_t f, TimedMultiSignalSample& out) const {
        out.time = times[f];
        out.values.resize(signals);
        for (std::size_t s = 0; s < signals; ++s) {
            out.values[s] = value(f, s);
        }
    }
};
