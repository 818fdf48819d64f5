#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How much history a plot can hold. A plot keeps every sample of its window, a time and a value of 8 bytes each, and
// its samples come from the unit's status read list; the memory a window takes is therefore its span times the
// status rate times 16 bytes. Spans are bounded so that a window fits a fixed budget, and every copy of a plot's
// history keeps no more samples than the budget holds, whatever span or rate it meets.
namespace ostrel::plot_history {

// The status read list, which feeds the monitor's values and plots, streams one sample every 2^8 x 100 ns.
inline constexpr std::uint32_t kStatusDecimation = 8;
inline constexpr double kStatusSampleRate = 1e7 / static_cast<double>(std::uint32_t{1} << kStatusDecimation);

// The memory one copy of a plot's history may take, and what one sample takes in it.
inline constexpr std::uint64_t kBudgetBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kBytesPerSample = 2 * sizeof(double);
inline constexpr std::size_t kMaxSamples = static_cast<std::size_t>(kBudgetBytes / kBytesPerSample);

// The longest time span a plot takes: a window of it at the status rate, both of its end samples included, fits the
// budget.
inline constexpr double kMaxTimeSpan = 100.0;
static_assert(kMaxTimeSpan * kStatusSampleRate + 1.0 <= static_cast<double>(kMaxSamples));

// The span a plot shows and keeps for the span it is given: at most kMaxTimeSpan, which also stands for a NaN.
double heldTimeSpan(double seconds);

// The largest span with its unit, as messages name it: "100 s".
std::string maxTimeSpanText();

// Why a plot cannot take a time span of this many seconds, naming the largest it takes; empty when it can. Spans of
// zero and below are left to the caller, which judges them by its own rules.
std::string timeSpanRefusal(double seconds);

} // namespace ostrel::plot_history
