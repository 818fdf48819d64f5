#pragma once

#include <cstddef>

#include "waveviewer/AxisAdapter.h"
#include "waveviewer/Downsampler.h"
#include "waveviewer/ValueExtremes.h"
#include "waveviewer/Wave.h"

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
// shows its samples' whole range, however many they are, and alike wherever it lies.
//
// Only samples in the time window from..to take part, with one either side so that lines enter and leave it; the
// outer two points are moved along their lines onto the window's edges where they lie beyond them. x is measured from
// the first point (originX), as for chunkPoints. Nothing (no point) when fewer than two samples take part.
ChunkPoints columnPoints(const Wave& wave, const ValueExtremes& extremes, std::size_t first, std::size_t last,
                         const ColumnGrid& grid, double from, double to, const AxisAdapter& xAxis,
                         const AxisAdapter& yAxis);

} // namespace wave_viewer
