#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "waveviewer/qt/lanes/Lane.h"

namespace waveviewer_test {

// What the viewer's fit of a recording ending at `end` leaves in sight: [0, 1.1 x end] whole, or up to one zoom step
// (a factor of 1.3) less of it when the fit zoomed out (its whole steps are truncated toward zero), centred on that
// range's middle unless the view reaches back to time 0, where the scene starts. The viewer centres on whole pixels of
// its scene, which at a deep zoom are wider than a pixel of the view: that much is allowed besides two view pixels.
inline testing::AssertionResult showsFitOf(wave_viewer::Lane& lane, double end) {
    lane.catchUp(); // a lane out of sight is only marked stale by the fit
    const double width = lane.getViewWidth();
    const double left = lane.getXFromViewPort(0.0);
    const double right = lane.getXFromViewPort(width);
    const double span = right - left;
    const double pixel = span / width;
    // Within the pixels at either edge, however many screen pixels a pixel of the scene spans.
    const double slack = 2.0 * pixel;
    const double whole = 1.1 * end;
    const bool sized = width > 0.0 && span > whole / 1.3 - pixel && span < whole * 1.3 + pixel;
    const bool fromStart = std::abs(left) <= slack && span >= whole - slack;
    const bool centred = std::abs(0.5 * (left + right) - 0.5 * whole) <= slack;
    if (sized && (fromStart || centred)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "shows [" << left << ", " << right << "] of a recording ending at " << end;
}

// The view spans the recording [0, end] exactly: each edge within two view pixels and one scene pixel of it.
inline testing::AssertionResult showsExactly(wave_viewer::Lane& lane, double end) {
    lane.catchUp(); // a lane out of sight is only marked stale by the fit
    const double width = lane.getViewWidth();
    const double left = lane.getXFromViewPort(0.0);
    const double right = lane.getXFromViewPort(width);
    const double pixel = (right - left) / width;
    // Within the pixels at either edge, however many screen pixels a pixel of the scene spans.
    const double slack = 2.0 * pixel;
    if (width > 0.0 && std::abs(left) <= slack && std::abs(right - end) <= slack) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "shows [" << left << ", " << right << "] of a recording ending at " << end;
}

} // namespace waveviewer_test
