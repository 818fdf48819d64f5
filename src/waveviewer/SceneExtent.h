#pragma once

#include <cmath>

#include "waveviewer/AxisAdapter.h"

namespace wave_viewer {

// The width, in pixels at zoom 1, of the scene of every lane on this time axis. A lane's view can only be moved over
// its scene: where the data reach beyond it (a recording of billions of values lies billions of pixels long), the
// fitted view would be pinned to the scene instead of the data. Twice the fitted range, and never below the width
// that suits every smaller recording.
inline double laneSceneWidth(const AxisAdapter& xAxis) {
    constexpr double SMALLEST = 2e8;
    const double fitted = xAxis.toPixel(1.1 * xAxis.dataMax);
    return std::isfinite(fitted) && 2.0 * fitted > SMALLEST ? 2.0 * fitted : SMALLEST;
}

} // namespace wave_viewer
