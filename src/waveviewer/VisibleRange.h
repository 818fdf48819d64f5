#pragma once

#include <utility>

#include "waveviewer/Wave.h"
#include "waveviewer/levels/ValueExtremes.h"

namespace wave_viewer {

// The range of the finite values of the wave's samples whose times lie between t0 and t1, the samples closest to both
// ends included (at least two when there are two), as ostrel_algo::findMinMax scans it, but taken from the tables of
// the wave's extremes: a few reads however many samples are in sight, which matters most where a log's values lie a
// record apart in its mapped file. 0 and 1 when no sample counts. `extremes` must be the tables of the wave's values.
std::pair<double, double> visibleRange(const Wave& wave, const ValueExtremes& extremes, double t0, double t1);

} // namespace wave_viewer
