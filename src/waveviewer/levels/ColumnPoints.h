#pragma once

#include <cstddef>

#include "waveviewer/AxisAdapter.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/ValueExtremes.h"

namespace wave_viewer {

// The pixel columns of a view in time: column j spans origin + j * width up to origin + (j + 1) * width.
struct ColumnGrid {
    double origin = 0.0;
    double width = 0.0; // seconds per column, above 0
};

// The points that draw the wave's samples `first` to `last` (indices into the wave, inclusive) in the columns of
// `grid` as the line through every one of them draws there: of each column's samples the first, the lowest, the
// highest and the last, in time order, each once. In every column that line covers the same values as the line
// through all the samples: the range of the column's samples and the lines entering and leaving it. So each column
// shows its samples' whole range, however many they are, and alike wherever it lies. Of a column of more than four
// samples the lowest and highest are taken from `extremes` and placed in time by their index between its first and
// last: in their column, where they draw the same, without a read of the wave away from the columns' edges.
//
// An infinite sample has no place on the line: the line runs through the others, and a column that holds one draws a
// spike toward it (see liftInfinities) besides the range of its finite samples: from where the line passes at the
// infinity's time or, among many samples, from the column's finite top toward plus infinity and its finite bottom
// toward minus infinity. A sample that is not a number stays on the line, which it breaks, and counts as neither
// lowest nor highest while its column holds a number.
//
// Only samples in the time window from..to take part, with one either side so that lines enter and leave it; the
// outer two points are moved along their lines onto the window's edges where they lie beyond them. x is measured from
// the first point (originX), as for chunkPoints. No line (no point) when fewer than two samples draw it.
ChunkPoints columnPoints(const Wave& wave, const ValueExtremes& extremes, std::size_t first, std::size_t last,
                         const ColumnGrid& grid, double from, double to, const AxisAdapter& xAxis,
                         const AxisAdapter& yAxis);

// Takes the points whose y is infinite out of the line, each as a spike toward its side from where the line passes at
// its x: between the nearest finite points either side, at the one there is, or where there is neither, at the top
// (plus infinity) or the bottom (minus infinity) of `yAxis`' range. Points that are not numbers stay on the line.
void liftInfinities(ChunkPoints& points, const AxisAdapter& yAxis);

} // namespace wave_viewer
