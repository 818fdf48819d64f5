#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/resources/LogColumn.h"

namespace wave_viewer {

// A wave's sample times as the viewer lays them out: a view of the recorded times, moved so that the recording starts
// at `origin` = 0. No time is copied; each is moved as it is read.
class WaveTimes {
public:
    WaveTimes() = default;
    // The recorded times, read as `recorded[i] - origin`.
    WaveTimes(LogColumn recorded, double origin) : recorded_(std::move(recorded)), origin_(origin) {}

    std::size_t size() const { return recorded_.size(); }
    bool empty() const { return recorded_.empty(); }
    double operator[](std::size_t index) const { return recorded_[index] - origin_; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }

    const LogColumn& recorded() const { return recorded_; }
    // The recorded time that the viewer shows as 0.
    double origin() const { return origin_; }

private:
    LogColumn recorded_;
    double origin_ = 0.0;
};

// One sampled signal: entry i of `values` was sampled at entry i of `times`. Both are views of a log's columns.
struct Wave {
    WaveTimes times;
    LogColumn values;
    double samplingTime = 0.0; // the recording's sampling period in seconds
    std::string unit;

    std::size_t size() const { return times.size(); }
};

// Thrown when a wave cannot be drawn; the message is written for the user.
class WaveRefusal : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Why the wave's samples cannot be laid out in chunks, or nothing when they can: times and values of different
// lengths, more samples than the level-of-detail indices reach, times that are not finite or do not increase, and,
// with more than two samples, a sampling period that is not a positive finite number.
std::optional<std::string> findWaveFault(const Wave& wave);

// The wave's value at a time, interpolated between the two samples around it; at a sample's time, its value (an
// infinite one too), and two samples at one time give their mean there. Before the first sample it is the first value,
// after the last the last value; 0 without samples.
double valueAt(const Wave& wave, double time);

// The sample nearest to a time, as (time, value); (0, 0) without samples.
struct SamplePoint {
    double time = 0.0;
    double value = 0.0;
    bool operator==(const SamplePoint&) const = default;
};
SamplePoint closestSample(const Wave& wave, double time);

} // namespace wave_viewer
