#pragma once

#include <memory>
#include <string>

#include "waveviewer/Canvas.h"

namespace wave_viewer {

// The value-to-pixel map of one axis. Two kinds are built: the time axis (not inverted), shared by every lane of a
// viewer, and one value axis per wave (inverted and negated: value v sits at scene y = -scale * v, so larger values
// are higher on the screen).
struct AxisAdapter {
    std::shared_ptr<Canvas> canvas;
    double min = 0.0;     // lower end of the range laid out at zoom 1
    double max = 0.0;     // upper end of that range
    double dataMin = 0.0; // smallest data coordinate on this axis
    double dataMax = 0.0; // largest data coordinate on this axis
    std::string unit;     // informative only
    bool inverted = false;
    bool negate = false; // on an inverted axis, measure from zero instead of from max
    double scale = 1.0;  // pixels per unit

    double toPixel(double value) const {
        if (!inverted) {
            return scale * (value - min);
        }
        return negate ? -scale * value : scale * (max - value);
    }

    // The inverse of toPixel for both kinds of axis the viewer builds.
    double toValue(double pixel) const { return inverted ? -(pixel / scale) : pixel / scale + min; }
};

} // namespace wave_viewer
