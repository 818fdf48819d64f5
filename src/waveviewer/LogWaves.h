#pragma once

#include <memory>

#include "model/resources/Log.h"
#include "waveviewer/AxisAdapter.h"
#include "waveviewer/Wave.h"
#include "waveviewer/levels/Downsampler.h"
#include "waveviewer/levels/ValueExtremes.h"

// The numbers and pieces from which a log's signals become level-of-detail waves on one time axis.
namespace wave_viewer {

// Seconds of one level-0 chunk: the log's sampling time x pointsPerScreen / signal count / chunkDivisor, so that
// three chunks of every wave together hold pointsPerScreen samples. 0 for a log without signals.
double logChunkSpan(const Log& log, double pointsPerScreen, double chunkDivisor);

// The shared time axis: 0 to chunkSpan x margin / levelFactor laid out on the canvas width at zoom 1 (the whole width
// when that is not above 0), data from 0 to `endTime`.
std::shared_ptr<AxisAdapter> makeTimeAxis(const std::shared_ptr<Canvas>& canvas, double chunkSpan, double margin,
                                          double levelFactor, double endTime);

// The recorded time that the viewer shows as 0: the first time of the log's first signal (0 without one), so that
// every log starts at 0 as a scope capture does.
double logTimeOrigin(const Log& log);

// A wave on views of the signal's columns (nothing copied), its times moved by the log's origin, with the log's
// sampling time and the signal's unit.
std::unique_ptr<Wave> makeWave(const Log& log, const LogSignal& signal);

// A wave's value axis: inverted and negated, from the smallest to the largest finite value, the canvas height over
// that range (the height itself for a flat signal). Without a finite value the range is 0 to 1.
std::unique_ptr<AxisAdapter> makeValueAxis(const std::shared_ptr<Canvas>& canvas, const LogColumn& values);
// The same from the tables of the values' extremes, without reading every value again.
std::unique_ptr<AxisAdapter> makeValueAxis(const std::shared_ptr<Canvas>& canvas, const LogColumn& values,
                                           const ValueExtremes& extremes);

} // namespace wave_viewer
