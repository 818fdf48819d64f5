#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The recent history of one signal: values and their times (seconds), oldest first, always of equal length.
struct TimedSignalBuffer {
    std::string name;
    std::deque<double> values;
    std::deque<double> times;
};

// The settings of one per-signal buffer, kept under the buffer's name.
struct SignalBufferConfiguration {
    std::string name;
    std::string signal;
    // Window length in seconds.
    double timeSpan = 0.0;
    // Keep the newest timeSpan seconds; otherwise fill one window and stop.
    bool rolling = true;
};

// Appends a sample under the buffer's window rule. full starts false for a new buffer; a one-shot buffer sets it
// when a sample would overrun its window, and from then on nothing is appended. Returns true when stored. Whatever
// the span and the rate, a window holds at most plot_history::kMaxSamples: a rolling one drops its oldest samples
// beyond them, and a one-shot one is full with them.
bool appendToSignalBuffer(TimedSignalBuffer& buffer, const SignalBufferConfiguration& configuration, bool& full,
                          double value, double time);

// Brings copy up to source when source goes on from it: the copy's oldest samples gone from source's front, newer
// ones appended at its back (as a rolling window moves). Only the difference is dropped and appended, and the number
// of samples dropped from the front is returned. Any other source (another stream, a history that started again,
// times that repeat where the two meet) returns nothing and leaves copy as it was. Both must hold values and times
// of equal length, times ascending; the copy's newest sample and its oldest one kept are checked in source.
std::optional<std::size_t> followSignalBuffer(TimedSignalBuffer& copy, const TimedSignalBuffer& source);

// The samples of one scope capture: one inner vector per captured signal, each as long as times.
struct TimedMultiSignalBuffer {
    std::vector<std::vector<double>> values;
    std::vector<double> times;
};

// A finished capture handed to the scope view. buffer is null once the capture has been handed out.
struct NamedTimedMultiSignalBuffer {
    std::vector<std::string> names;
    std::unique_ptr<TimedMultiSignalBuffer> buffer;
    // Why the capture ended before its span was full, or why it holds nothing, written for the user; empty when it
    // ended as asked (full, or stopped by the user with samples in it).
    std::string endReason;
};

// The settings of a scope capture.
struct MultiSignalBufferConfiguration {
    std::string name;
    std::vector<std::string> signals;
    // One sample every 2^decimation ticks of 100 ns.
    std::uint32_t decimation = 0;
    // Samples per second; computed from decimation, ignored on input.
    double sampleRate = 0.0;
    // Capture length in seconds.
    double duration = 0.0;
    // Empty for no trigger.
    std::string triggerSignal;
    double triggerLevel = 0.0;
    // 0 rising, otherwise falling.
    std::int32_t triggerEdge = 0;
};

// Most samples one capture may hold.
inline constexpr std::uint64_t kMaxCaptureSamples = 0x8000000;

// Samples per second at a decimation exponent: 1 / (2^decimation x 100 ns).
double captureSampleRate(std::uint32_t decimation);
// Room of a capture of duration seconds: min(rate x duration, kMaxCaptureSamples); 0 for a duration that is not a
// positive number.
std::uint64_t captureMaxSamples(double duration, std::uint32_t decimation);
