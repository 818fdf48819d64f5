#pragma once

#include <cstddef>
#include <deque>
#include <vector>

// The arithmetic of a signal plot, apart from the toolkit: the value grid's step and lines, the time window, and the
// curve's points in pixels. A drawing area is W x H pixels with value max at the top edge and min at the bottom.
namespace plot {

// The step between horizontal grid lines: about one line per 5 mPx of height, rounded to 1, 2 or 5 times a power
// of ten. An empty range (max = min) steps as a range of max(1, |0.1 x min|). Not a finite positive number when the
// range is negative or not finite: then there are no lines.
double gridStep(double min, double max, double height, double mPx);

// The values of the horizontal lines: from the first multiple of step at or above min up to max, inclusive; a
// multiple below min by less than kMultipleSlack steps (the last place of the division) counts as min.
// The walk ends for any input: it stops once adding the step no longer changes the value (a step below the value's
// last place) and never yields more than kMaxGridLines values.
std::vector<double> gridLineValues(double min, double max, double step);
inline constexpr std::size_t kMaxGridLines = 1000;
inline constexpr double kMultipleSlack = 1e-9;

// The time window of a plot: from t0 to tEnd, and the index of the first sample in it. slicesPerSecond is set for
// a window laid on a fixed cut of the time axis (slidingWindow) and 0 for one cut from its own start.
struct TimeWindow {
    double t0 = 0.0;
    double tEnd = 0.0;
    std::size_t first = 0;
    double slicesPerSecond = 0.0;
};

// tEnd is the last time; t0 = tEnd - span, or the first time when span is not positive. first is the first index
// whose time is at least t0. times must not be empty and must be ascending.
TimeWindow timeWindow(const std::deque<double>& times, double span);

// The window of a plot W pixels wide that scrolls over the newest span seconds. The time axis is cut into slices of
// 1 / kBucketsPerColumn pixel column from time zero, and the window ends on the first cut at or after the newest
// time: the newest sample stands within half a pixel of the right edge and the pixel columns fall on the cuts, so
// that the columns of a reduced curve stay the same while the window slides (CurveColumns). A span or width that
// is not positive, or a cut finer than the times can tell, gives timeWindow(times, span).
TimeWindow slidingWindow(const std::deque<double>& times, double span, double width);

// An empty range is drawn as [min - 1, max + 1]; returns whether it widened.
bool widenEmptyRange(double& min, double& max);

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// How a curve is laid into the drawing area.
struct CurveFrame {
    double width = 0.0;
    double height = 0.0;
    double min = 0.0;
    double max = 1.0;
};

// The curve's points for the samples from window.first on: x = (t - t0) / (tEnd - t0) x W, y = H - (v - min) /
// (max - min) x H. Samples whose point is not finite (a NaN or infinite value) are left out, as the toolkit would
// drop them. When every sample has one time, they stand at x = W.
//
// With decimate set and more samples than a few per pixel column (reduces), each half pixel column keeps at most
// eight points, in time order: its first and last samples, its lowest and highest, and the samples just before and
// after each extreme. The line passes through the same extremes with the same slopes into and out of them, so the
// picture stays the same (a step, a spike or noise draws pixel for pixel as its full run of samples; a smooth
// curve may lose a stray pixel at the edge of its stroke where the dropped samples bulged by less than a pixel),
// while the cost of drawing follows the width rather than the history. points is cleared and refilled.
void curvePoints(const std::deque<double>& times, const std::deque<double>& values, const TimeWindow& window,
                 const CurveFrame& frame, bool decimate, std::vector<Point>& points);

// Above this many samples per pixel column on average, curvePoints decimates.
inline constexpr double kDecimateAbovePerColumn = 16.0;
inline bool reduces(std::size_t samples, double width) {
    return static_cast<double>(samples) > kDecimateAbovePerColumn * (width + 1.0);
}
// How finely a reduced curve is cut along x, and the most points it keeps per pixel column.
inline constexpr int kBucketsPerColumn = 2;
inline constexpr std::size_t kPointsPerColumn = 8 * kBucketsPerColumn;

} // namespace plot
