#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The grids of the lanes: the value grid's step, lines and label texts, and the choice and placement of the time
// grid's decade group.
namespace wave_viewer {

// The most lines a value grid draws, whatever the range and step asked for.
constexpr std::size_t MAX_GRID_LINES = 1000;

// The value-grid step for a visible value span in a view of that height: the span of 15 mPx of height, rounded down
// to 1, 2 or 5 times a power of ten. A span of 0 (or not a number) counts as 1.
double valueGridStep(double visibleSpan, double viewportHeight, int mPx);

// The values of the grid lines from one step below `bottom` to one step above `top`, multiples of `step` where the
// numbers allow. The walk ends at `top` + step, at a step that no longer changes the value, or after MAX_GRID_LINES
// lines; a step that is not a positive finite number, or ends that are not finite, give no line.
std::vector<double> valueGridLines(double bottom, double top, double step);

// The label of a value-grid line: two spaces, one more for a value not below 0, the value rounded to the step and
// written with six significant digits (printf's "%.6g" with a point, whatever the locale), then the unit.
std::string valueLabelText(double value, double step, const std::string& unit);

// The decade d (0 .. 10) of the time-grid group whose spacing 10^(d - 8) s is at or below `spanAtZoomOne` (the time
// that 100 mPx cover at zoom 1) divided by `zoom`.
int timeGridDecade(double spanAtZoomOne, double zoom);

// A time rounded to a multiple of the spacing of decade d: where a group's origin goes when it is not at 0.
double timeGridOrigin(double time, int decade);

// A time as the viewer writes it, e.g. "1s250ms", "-1ms500us", "+500ns", "0s": parts of whole seconds,
// milliseconds, microseconds and nanoseconds, the ones that are 0 left out, below 1 ns dropped. A sign only for a
// negative time, or a "+" with showPlus.
std::string timeToStr(double seconds, bool showPlus);

} // namespace wave_viewer
